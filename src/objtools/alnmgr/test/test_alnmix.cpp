// Pairwise hits of one query merged into one multiple alignment, checked
// against Dense-segs drawn by hand.

#include "mix_fixtures.hpp"

#include <objects/seqalign/Dense_diag.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// The merge flags of the query-anchored views.
const int kDisplayMerge = CAlnMixMerger::fFillUnalignedRegions |
    CAlnMixMerger::fQuerySeqMergeOnly | CAlnMixMerger::fFewestGaps;

/// A Dense-seg in one line: ids, then per segment its length and the row
/// starts, a minus-strand start marked with a trailing "-".
std::string Draw(const CDense_seg& ds)
{
    std::string out;
    for (const auto& id : ds.GetIds()) {
        out += id->GetSeqIdString() + " ";
    }
    const size_t dim = size_t(ds.GetDim());
    // These checks do not stop the drawing: the loops go by the lengths and dim, so a wrong numseg
    // still yields a string to read in the report.
    EXPECT_EQ(dim, ds.GetIds().size());
    EXPECT_EQ(size_t(ds.GetNumseg()), ds.GetLens().size());
    for (size_t s = 0;  s < ds.GetLens().size();  ++s) {
        out += "|" + std::to_string(ds.GetLens()[s]);
        for (size_t r = 0;  r < dim;  ++r) {
            out += " " + std::to_string(ds.GetStarts()[s * dim + r]);
            if (ds.IsSetStrands()  &&  ds.GetStrands()[s * dim + r] == eNa_strand_minus) {
                out += "-";
            }
        }
    }
    return out;
}

// One input Dense-seg, q being its first row. subject may name several rows, as "a b" does, and
// empty strands leave the field out of the Dense-seg.
struct SHit {
    const char* subject;
    const char* starts;
    const char* lens;
    const char* strands;
};

// Adds one Dense-seg per hit in the order given, merges once and draws the result. Callers that
// pass 0 for add_flags merge without fKeepInputRows.
std::string MergeHits(const std::vector<SHit>& hits, int merge_flags = kDisplayMerge,
                      int add_flags = CAlnMix::fKeepInputRows)
{
    CAlnMix mix;
    std::vector<CRef<CDense_seg>> inputs;
    for (const SHit& h : hits) {
        inputs.push_back(Denseg(std::string("q ") + h.subject, h.starts, h.lens, h.strands));
        mix.Add(*inputs.back(), add_flags);
    }
    mix.Merge(merge_flags);
    EXPECT_EQ(mix.GetSeqAlign().GetDim(), mix.GetDenseg().GetDim());
    return Draw(mix.GetDenseg());
}

const SHit kHitA = {"a", "0, 0", "10", ""};

TEST(AlnMix, HitsOfOneQueryMergeOnTheQueryColumns)
{
    // The first case by its numbers: a covers q[0, 10) and b q[5, 15), so the columns are cut at 5
    // and 10, and b, gapped before 5, goes on from 20 to 25 at the second cut. In the third, c
    // spans 10-15 on the minus strand, so its first two columns are 15 and 14, written as start
    // 14, followed by 12 and 10.
    struct {
        const char* what;
        std::vector<SHit> hits;
        const char* drawn;
    } cases[] = {
        {"two overlapping hits",
         {kHitA, {"b", "5, 20", "10", ""}},
         "q a b |5 0 0 -1|5 5 5 20|5 10 -1 25"},
        // a: q[0,4) a[0,4), q[4,6) gap in a, a[4,7) inserted, q[6,10) a[7,11)
        {"a gap and an insert beside an ungapped hit",
         {{"a", "0, 0,  4, -1,  -1, 4,  6, 7", "4, 2, 3, 4", ""}, {"b", "2, 0", "6", ""}},
         "q a b |2 0 0 -1|2 2 2 0|2 4 -1 2|3 -1 4 -1|2 6 7 4|2 8 9 -1"},
        // c on the minus strand keeps falling starts as d cuts its segment
        {"a minus-strand hit cut by a later one",
         {kHitA, {"c", "3, 10", "6", "plus, minus"}, {"d", "5, 0", "2", ""}},
         "q a c d |3 0 0 -1- -1|2 3 3 14- -1|2 5 5 12- 0|2 7 7 10- -1|1 9 9 -1- -1"},
        // a second hit on a takes an extra row of a; q[10,12) is filled in
        {"five hits, one a second hit of the same subject",
         {kHitA, {"c", "3, 10", "6", "plus, minus"}, {"d", "5, 0", "2", ""},
          {"a", "0, 20", "4", ""}, {"e", "12, 0", "3", ""}},
         "q a a c d e |3 0 0 20 -1- -1 -1|1 3 3 23 15- -1 -1|1 4 4 -1 14- -1 -1"
         "|2 5 5 -1 12- 0 -1|2 7 7 -1 10- -1 -1|1 9 9 -1 -1- -1 -1|2 10 -1 -1 -1- -1 -1"
         "|3 12 -1 -1 -1- -1 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.drawn, MergeHits(c.hits)) << c.what;
    }
}

TEST(AlnMix, HitsThatCannotShareARowTakeAnExtraRowOrAreTrimmed)
{
    const int trim = CAlnMixMerger::fTrimOverlaps;
    // The trimmed case cuts the second hit, q[5, 15) on a[5, 15), down to q[10, 15), since q[5,
    // 10) is already paired with the same residues; the rest then continues the row. Without
    // fTrimOverlaps the same hit keeps its full length and moves to a second row of a.
    struct {
        const char* what;
        std::vector<SHit> hits;
        int flags;
        const char* drawn;
    } cases[] = {
        // a's row already holds q[0,5) against a[0,5): a stretch after it
        {"overlap on the low side",
         {kHitA, {"b", "0, 0", "10", ""}, {"a", "0, 20", "5", ""}}, 0,
         "q a a b |5 0 0 20 0|5 5 5 -1 5"},
        {"overlap on the high side",
         {{"a", "5, 10", "10", ""}, {"a", "5, 0", "5", ""}}, 0,
         "q a a |5 5 10 0|5 10 15 -1"},
        {"the same diagonal again, shifted",
         {kHitA, {"a", "5, 5", "10", ""}}, 0,
         "q a a |5 0 0 -1|5 5 5 5|5 10 -1 10"},
        {"the same diagonal again, trimmed to what is new",
         {kHitA, {"a", "5, 5", "10", ""}}, trim,
         "q a |10 0 0|5 10 10"},
        {"a diagonal already placed whole",
         {kHitA, {"a", "2, 2", "4", ""}}, trim,
         "q a |10 0 0"},
        {"the other strand of a row",
         {kHitA, {"a", "20, 30", "5", "plus, minus"}}, 0,
         "q a a |10 0 0 -1-|5 20 -1 30-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.drawn, MergeHits(c.hits, c.flags, 0)) << c.what;
    }
}

TEST(AlnMix, EndGapsAndUnmergedRowsFollowTheFlags)
{
    const std::vector<SHit> hits = {{"a", "0, 0", "4", ""}, {"b", "10, 0", "4", ""}};
    // Without filling, the query keeps its hole; dropped end gaps leave
    // only columns that two rows share.
    EXPECT_EQ("q a b |4 0 0 -1|4 10 -1 0", MergeHits(hits, CAlnMixMerger::fQuerySeqMergeOnly));
    // kDisplayMerge has fFillUnalignedRegions, so the six residues q[4, 10) between the hits get a
    // segment of their own with gaps in a and b.
    EXPECT_EQ("q a b |4 0 0 -1|6 4 -1 -1|4 10 -1 0", MergeHits(hits));
    EXPECT_EQ("q a b |4 0 0 -1|4 10 -1 0", MergeHits(hits, CAlnMixMerger::fDropEndGaps));
    // x aligns nothing: it gets no row; q's residues of that hit stay.
    EXPECT_EQ("q a |4 0 -1|2 4 0",
              MergeHits({{"x", "0, -1", "4", ""}, {"a", "4, 0", "2", ""}}, 0, 0));
}

// A segment of length 0 aligns nothing, even when its score of 0 puts it
// before the segment at the same start: the columns are those of the others.
TEST(AlnMix, SegmentsOfLengthZeroAlignNothing)
{
    // W against P scores below zero in the common protein matrices, so the empty segment's 0 ranks
    // above the real one's score. The scope is there because fCalculateScore needs the residues.
    CSeqScope scope;
    scope.Add("q", "WWWWW").Add("a", "PPPPP");
    // Both segments start at q 1 on different diagonals: a 0 with length 0, then a 2 with length
    // 3. The result has to be the second alone.
    CRef<CDense_seg> ds = Denseg("q a", "1, 0,  1, 2", "0, 3");
    const int trim = CAlnMixMerger::fTrimOverlaps | CAlnMixMerger::fPlaceTranslocations |
        CAlnMixMerger::fJoinGapSegs | CAlnMixMerger::fDropEndGaps;
    for (int flags : {kDisplayMerge, trim, int(CAlnMixMerger::fMinusStrandRows)}) {
        SCOPED_TRACE(flags);
        CAlnMix mix(*scope);
        mix.Add(*ds, CAlnMix::fCalculateScore);
        mix.Merge(flags);
        EXPECT_EQ(flags == CAlnMixMerger::fMinusStrandRows ? "q a |3 1- 2-" : "q a |3 1 2",
                  Draw(mix.GetDenseg()));
    }
    // between a and b, taken in the pass where a is the reference
    for (int flags : {0, trim}) {
        SCOPED_TRACE(flags);
        // The middle hit has a gap in q, so it pairs a[4, 8) with b[0, 4) only. The third hit puts
        // b[0, 4) on q[8, 12), and a[4, 8) lands there through b.
        EXPECT_EQ("q a b |4 0 0 -1|4 8 4 0",
                  MergeHits({{"a", "0, 0", "4", ""},
                             {"a b", "-1, 4, 0,  -1, 4, 0", "0, 4", ""},
                             {"b", "8, 0", "4", ""}}, flags, 0));
    }
}

TEST(AlnMix, ASecondMergeStartsFromTheInputsAsAdded)
{
    CRef<CDense_seg> in1 = Denseg("q a", "0, 0", "10");
    CRef<CDense_seg> in2 = Denseg("q c", "3, 10", "6", "plus, minus");
    CRef<CDense_seg> in3 = Denseg("q a", "0, 20", "4");
    CAlnMix fresh;
    fresh.Add(*in1);
    fresh.Add(*in2);
    fresh.Add(*in3);
    fresh.Merge(kDisplayMerge);
    const std::string once = Draw(fresh.GetDenseg());

    // Merged, then added to and merged again.
    CAlnMix again;
    again.Add(*in1);
    again.Add(*in2);
    again.Merge(kDisplayMerge);
    // Without in3, nothing cuts c's six columns, so the segments are 3, 6 and 1 long.
    EXPECT_EQ("q a c |3 0 0 -1-|6 3 3 10-|1 9 9 -1-", Draw(again.GetDenseg()));
    again.Add(*in3);
    // Adding an input discards the earlier result, so it must be merged again before it is read.
    EXPECT_EQ(CAlnException::eMergeFailure, AlnFailure([&] { again.GetDenseg(); }));
    again.Merge(kDisplayMerge);
    EXPECT_EQ(once, Draw(again.GetDenseg()));

    // Other flags in between, then the first flags again.
    fresh.Merge(CAlnMixMerger::fMinusStrandRows);
    // The check that the other flags really give a different alignment makes the next comparison
    // mean something: the first flags have to bring back the first result with nothing left over
    // from the merge in between.
    EXPECT_NE(once, Draw(fresh.GetDenseg()));
    fresh.Merge(kDisplayMerge);
    EXPECT_EQ(once, Draw(fresh.GetDenseg()));
}

TEST(AlnMix, InputsAreTakenOnceAndResultsOnlyAfterAMerge)
{
    CAlnMix mix;
    std::string what;
    EXPECT_EQ(CAlnException::eMergeFailure, AlnFailure([&] { mix.GetDenseg(); }, &what));
    EXPECT_EQ("CAlnMixMerger::GetDenseg(): Dense_seg is not available until after Merge()",
              what);
    EXPECT_EQ(CAlnException::eMergeFailure, AlnFailure([&] { mix.GetSeqAlign(); }, &what));
    EXPECT_EQ("CAlnMixMerger::GetSeqAlign(): Seq_align is not available until after Merge()",
              what);

    CRef<CSeq_align> diag = ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs dendiag { { dim 2, ids { local str \"q\", "
        "local str \"a\" }, starts { 0, 0 }, len 4 } } }");
    // Add takes the Dense-diag alignment without an error but gets no input from it, so the
    // failure shows up in Merge.
    mix.Add(*diag);
    EXPECT_EQ(CAlnException::eMergeFailure, AlnFailure([&] { mix.Merge(); }, &what));
    EXPECT_EQ("CAlnMixMerger::Merge(): No alignments were added for merging.", what);

    CRef<CSeq_align> aln = DensegAlign("local str \"q\", local str \"a\"", "0, 0", "4", 1);
    // The same Seq-align twice and then its own Dense-seg count as one input, since they are the
    // same object; equal content in a new object does not.
    mix.Add(*aln);
    mix.Add(*aln);
    mix.Add(aln->GetSegs().GetDenseg());
    CRef<CSeq_align> equal = DensegAlign("local str \"q\", local str \"a\"", "0, 0", "4", 1);
    mix.Add(*equal);
    mix.Merge(CAlnMixMerger::fQuerySeqMergeOnly);
    // The equal copy is a second input: its match lands on an extra row.
    EXPECT_EQ("q a a |4 0 0 0", Draw(mix.GetDenseg()));
}

TEST(AlnMix, TranslationWidensNucleotideInputsThroughTheScope)
{
    CSeqScope scope;
    scope.Add("p", std::string(20, 'M')).Add("n", std::string(60, 'A'), "na");
    CAlnMix mix(*scope);
    CRef<CDense_seg> odd = Denseg("n n", "0, 30", "10");
    std::string what;
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { mix.Add(*odd, CAlnMix::fForceTranslation); }, &what));
    EXPECT_EQ("CAlnMix::x_ExtendDSWithWidths(): Length of segment 0 is not divisible by 3.",
              what);
    CRef<CDense_seg> na = Denseg("n n", "0, 30, 30, 51", "30, 9");
    // Lengths go from nucleotides to codons, 30 / 3 = 10 and 9 / 3 = 3, and both rows get width 3.
    CRef<CDense_seg> wide = mix.x_ExtendDSWithWidths(*na);
    EXPECT_EQ(std::vector<Uint4>({10, 3}), wide->GetLens());
    EXPECT_EQ(std::vector<Int4>({3, 3}), wide->GetWidths());
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { mix.x_ExtendDSWithWidths(*wide); }, &what));
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { mix.x_ExtendDSWithWidths(*Denseg("p n", "0, 0", "3")); }));

    CAlnMix plain;
    // With no scope and no widths nothing tells Add whether the rows are nucleotide, so it
    // refuses.
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { plain.Add(*na, CAlnMix::fForceTranslation); }, &what));
    EXPECT_EQ("CAlnMix::Add(): Cannot force translation for Dense_seg 1. Neither "
              "CDense_seg::m_Widths are supplied, nor OM is used to identify molecule type.",
              what);

    // A protein query against a nucleotide read as codons.
    CAlnMix mixed(*scope);
    CRef<CDense_seg> pn = Denseg("p n", "0, 3", "4");
    // The input brings its own widths, so its length of 4 already counts codons and stays 4: n
    // runs from 3 to 14.
    pn->SetWidths() = {1, 3};
    mixed.Add(*pn, CAlnMix::fForceTranslation);
    mixed.Merge();
    EXPECT_EQ("p n |4 0 3", Draw(mixed.GetDenseg()));
    EXPECT_EQ(std::vector<Int4>({1, 3}), mixed.GetDenseg().GetWidths());
}

TEST(AlnMix, ScoresNeedAScope)
{
    CRef<CDense_seg> ds = Denseg("q a", "0, 0", "4");
    CAlnMix plain;
    std::string what;
    EXPECT_EQ(CAlnException::eMergeFailure,
              AlnFailure([&] { plain.Add(*ds, CAlnMix::fCalculateScore); }, &what));
    EXPECT_EQ("CAlnMix::Add(): Score calculation requested without providing a scope in the "
              "CAlnMix constructor.",
              what);
    CAlnMix lengths;
    lengths.Add(*ds);
    lengths.Merge();
    EXPECT_EQ("q a |4 0 0", Draw(lengths.GetDenseg()));
}

TEST(AlnMix, StdSegsAndDiscSetsAreTakenAsTheirDensegs)
{
    CSeqScope scope;
    scope.Add("q", "MKVLAAGG").Add("a", "MKVLCC").Add("b", "GGGG");
    CRef<CSeq_align> std_seg = ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs std { "
        "{ dim 2, loc { int { from 0, to 3, id local str \"q\" }, "
        "int { from 0, to 3, id local str \"a\" } } }, "
        "{ dim 2, loc { int { from 4, to 7, id local str \"q\" }, "
        "empty local str \"a\" } } } }");
    CRef<CSeq_align> disc = ReadAsn<CSeq_align>(
        "Seq-align ::= { type disc, segs disc { { type partial, dim 2, segs denseg { dim 2, "
        "numseg 1, ids { local str \"q\", local str \"b\" }, starts { 4, 0 }, "
        "lens { 4 } } } } }");
    // The Std-seg gives q[0, 4) on a[0, 4) and q[4, 8) against a gap in a; the set's only member
    // puts b on q[4, 8). Merged on q, the second segment holds a's gap and b's residues.
    CAlnMix mix(*scope);
    mix.Add(*std_seg);
    mix.Add(*disc);
    mix.Merge();
    EXPECT_EQ("q a b |4 0 0 -1|4 4 -1 0", Draw(mix.GetDenseg()));
}

TEST(AlnMix, ChooseSeqIdKeepsTheBetterIdOfOneSequence)
{
    CSeqScope scope;
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 5, embl { accession \"AB000001\", version 1 } }, "
        "inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKVL\" } }"));
    // The same letters as the first entry, so only the identity of the sequence can tell the two
    // apart.
    scope.Add("other", "MKVL");
    CAlnMix mix(*scope);
    CSeq_id id1("gi|5");
    CSeq_id acc("emb|AB000001.1|");
    // ChooseSeqId may overwrite its first argument with the better of the two. The calls offer the
    // ids in opposite orders, and both have to settle on the same one.
    mix.ChooseSeqId(id1, acc);
    CSeq_id id2("emb|AB000001.1|");
    CSeq_id gi("gi|5");
    mix.ChooseSeqId(id2, gi);
    EXPECT_EQ(id1.AsFastaString(), id2.AsFastaString());
    CSeq_id other("lcl|other");
    std::string what;
    EXPECT_EQ(CAlnException::eInvalidSeqId,
              AlnFailure([&] { mix.ChooseSeqId(id1, other); }, &what));
    EXPECT_NE(std::string::npos, what.find(" and lcl|other do not resolve to the same bioseq"));
}

// Records task names in the order reported and ignores the counts. interrupt is what the mixer
// gets back when it asks whether to stop, so a test can switch it between merges.
struct SSink : ITaskProgressSink {
    std::vector<std::string> tasks;
    bool interrupt = false;
    void ReportTaskName(const std::string& name) override { tasks.push_back(name); }
    void ReportCompleted(size_t) override {}
    void ReportTotal(size_t) override {}
    bool IsInterrupted(void) override { return interrupt; }
};

TEST(AlnMix, ProgressIsReportedAndAnInterruptionLeavesNoResult)
{
    CRef<CDense_seg> ds = Denseg("q a", "0, 0", "4");
    // Declared before mix so that it outlives it; the mixer is handed its plain address.
    SSink sink;
    CAlnMix mix;
    mix.SetProgressSink(&sink);
    mix.Add(*ds);
    mix.Merge();
    EXPECT_EQ(std::vector<std::string>({"Sorting", "Merging", "Building"}), sink.tasks);
    sink.interrupt = true;
    // Merge returns normally when interrupted; the missing result shows only in the look-up after
    // it.
    mix.Merge(CAlnMixMerger::fFewestGaps);
    EXPECT_EQ(CAlnException::eMergeFailure, AlnFailure([&] { mix.GetDenseg(); }));
    sink.interrupt = false;
    // The inputs survive the interruption, so another merge needs no new Add.
    mix.Merge(CAlnMixMerger::fFewestGaps);
    EXPECT_EQ("q a |4 0 0", Draw(mix.GetDenseg()));
}

} // namespace
