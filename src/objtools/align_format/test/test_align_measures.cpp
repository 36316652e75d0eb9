// Named scores, Dense-diag conversion, coverage, lengths and identity,
// checked on a profile-search hit counted by hand.

#include "format_fixtures.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Thirty residues. The length feeds the percent coverage below, so changing this string means
// recounting identities, coverage and the hand-written starts in HitText.
const std::string kQuery = "MKTAYIAKQRQISFVKSHFSRQLEERLGLI";
// The profile's consensus: 2 mismatches in its first 8, then 8 matches, 3
// residues the query lacks, and 4 of 5 matching.
const std::string kConsensus = "TAWIAKER" "SFVKSHFS" "GGG" "RQKEE";

// ASN.1 reals are written as mantissa, base, exponent, so { 5025, 10, -2 } is 50.25 and { 3, 10,
// -20 } is 3e-20. The trailing comma belongs to the text because HitText splices it directly
// before "segs"; a replacement score block must end the same way or be empty.
const char* const kHitScores =
    "score { { id str \"score\", value int 120 }, "
    "{ id str \"bit_score\", value real { 5025, 10, -2 } }, "
    "{ id str \"e_value\", value real { 3, 10, -20 } }, "
    "{ id str \"num_ident\", value int 18 } }, ";

// q 2-9 | 10-11 | 12-19 | gap | 20-24 against the consensus 0-7 | gap |
// 8-15 | 16-18 | 19-23: 26 columns.
std::string HitText(const std::string& scores = kHitScores)
{
    // Starts are listed segment by segment as query, subject pairs, with -1 for the row that has a
    // gap: 10, -1 puts query 10-11 opposite nothing, and -1, 16 puts consensus 16-18 opposite
    // nothing.
    return "Seq-align ::= { type partial, dim 2, " + scores +
        "segs denseg { dim 2, numseg 5, ids { local str \"q\", local str \"cd\" }, "
        "starts { 2, 0, 10, -1, 12, 8, -1, 16, 20, 19 }, lens { 8, 2, 8, 3, 5 } } }";
}

// Binds the local ids "q" and "cd" used by HitText to real residues; identity can only be counted
// with them, while the length and coverage calls take no scope.
CSeqScope HitScope(void)
{
    CSeqScope scope;
    scope.Add("q", kQuery).Add("cd", kConsensus);
    return scope;
}

// Keeps the given order, which matters to the coverage tests where an earlier hit claims a subject
// stretch first. The set shares the alignments with the caller through CRef and does not copy
// them.
CRef<CSeq_align_set> SetOf(std::initializer_list<CRef<CSeq_align>> alns)
{
    CRef<CSeq_align_set> set(new CSeq_align_set);
    for (const auto& a : alns) {
        set->Set().push_back(a);
    }
    return set;
}

// An ungapped pairwise hit on query from..to and subject sfrom.., one diagonal.
CRef<CSeq_align> Diag(int qfrom, int sfrom, int len)
{
    // One start per row followed by a single length, so Diag(5, 300, 10) covers query 5-14 and
    // subject 300-309. This is a Dense-diag, so tests that need a Dense-seg pass it through
    // CreateDensegFromDendiag first.
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs dendiag { { dim 2, ids { local str \"q\", "
        "local str \"cd\" }, starts { " + std::to_string(qfrom) + ", " + std::to_string(sfrom) +
        " }, len " + std::to_string(len) + " } } }");
}

}

TEST(ProfileHit, LengthsGapsIdentityAndCoverageByHand)
{
    CSeqScope scope = HitScope();
    CRef<CSeq_align> hit = ReadAsn<CSeq_align>(HitText());
    CAlnVec vec(hit->GetSegs().GetDenseg(), *scope);
    int length = 0, gaps = 0, opens = 0;
    U::GetAlignLengths(vec, length, gaps, opens);
    EXPECT_EQ(length, 26);
    // Gaps count columns and opens count runs: 2 query residues plus 3 consensus residues give 5
    // columns in 2 runs.
    EXPECT_EQ(gaps, 5);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(U::GetAlignmentLength(*hit, false), 26);
    // Matches are 6 of 8, 8 of 8 and 4 of 5, 18 together, divided by all 26 columns with the
    // gapped ones included.
    EXPECT_DOUBLE_EQ(U::GetPercentIdentity(*hit, *scope, false), 18.0 / 26.0);

    CRef<CSeq_align_set> set = SetOf({hit});
    // Query residues 10-11 count as covered although they face a gap: 8 + 2 + 8 + 5 = 23. The GGG
    // run adds nothing because it has no query residues.
    EXPECT_EQ(U::GetMasterCoverage(*set), 23);
    std::unique_ptr<U::SSeqAlignSetCalcParams> p(
        U::GetSeqAlignSetCalcParams(*set, int(kQuery.size()), false));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->queryCoveredLength, 23);
    // Percentages drop their fraction: 23 of 30 is 76.67 and gives 76, and 18 of 26 is 69.23 and
    // gives 69.
    EXPECT_EQ(p->percentCoverage, 76);
    EXPECT_EQ(p->alignLength, 26);
    EXPECT_EQ(p->identities, 18);
    EXPECT_EQ(p->percentIdentity, 69);
    EXPECT_EQ(p->rawScore, 120);
    EXPECT_DOUBLE_EQ(p->bitScore, 50.25);
    EXPECT_DOUBLE_EQ(p->eValue, 3e-20);
    EXPECT_EQ(p->hspCount, 1);
    EXPECT_EQ(p->totalAlignLength, 26);
    // The hit carries no sum_n score, and the summary then reports 1.
    EXPECT_EQ(p->sumN, 1);
    // The reported range is one-based and inclusive, so consensus 0-23 becomes 1-24.
    EXPECT_EQ(p->subjectRange.GetFrom(), 1u);
    EXPECT_EQ(p->subjectRange.GetTo(), 24u);
    EXPECT_FALSE(p->strandsDiffer);
    EXPECT_EQ(p->subjectId->AsFastaString(), "lcl|cd");
}

TEST(NamedScores, WhereEachValueComesFrom)
{
    // One row holds the scores on the alignment, those on its segment, and the values expected
    // back; -1 is what GetAlnScores yields for a value found in neither place.
    struct SCase { const char* what; std::string align_scores, seg_scores;
                   int score; double bits, evalue; int sum_n, num_ident; };
    // The segment's scores are consulted only while no e-value has been found on the alignment. In
    // the second row num_ident 9 is therefore ignored, while in the third the bit score alone does
    // not stop the lookup and sum_e supplies the e-value 2e-5. The numeric score id 7 in the last
    // row changes none of the values.
    const SCase cases[] = {
        {"none anywhere", "", "", -1, -1, -1, -1, -1},
        {"e-value found: the segment is not read",
         "score { { id str \"e_value\", value real { 1, 10, -3 } } }, ",
         "scores { { id str \"num_ident\", value int 9 } }", -1, -1, 1e-3, -1, -1},
        {"bit score above, sum_e below",
         "score { { id str \"bit_score\", value real { 25, 10, 0 } } }, ",
         "scores { { id str \"sum_e\", value real { 2, 10, -5 } } }", -1, 25, 2e-5, -1, -1},
        {"the later score wins",
         "score { { id str \"score\", value int 5 }, { id str \"score\", value int 6 }, "
         "{ id str \"sum_n\", value int 3 }, { id id 7, value int 1 } }, ",
         "", 6, -1, -1, 3, -1},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align> aln = ReadAsn<CSeq_align>(
            "Seq-align ::= { type partial, dim 2, " + c.align_scores +
            "segs denseg { dim 2, numseg 1, ids { local str \"q\", local str \"cd\" }, "
            "starts { 0, 0 }, lens { 5 }" + (c.seg_scores.empty() ? "" : ", " + c.seg_scores) +
            " } }");
        // The starting values differ from every expected result, so an output that was left
        // unwritten shows up; method in particular must go from 9 to 0.
        int score = 0, sum_n = 0, num_ident = 0, method = 9;
        double bits = 0, evalue = 0;
        std::list<TGi> gis;
        U::GetAlnScores(*aln, score, bits, evalue, sum_n, num_ident, gis, method);
        EXPECT_EQ(score, c.score) << c.what;
        EXPECT_DOUBLE_EQ(bits, c.bits) << c.what;
        EXPECT_DOUBLE_EQ(evalue, c.evalue) << c.what;
        EXPECT_EQ(sum_n, c.sum_n) << c.what;
        EXPECT_EQ(num_ident, c.num_ident) << c.what;
        EXPECT_EQ(method, 0) << c.what;
        EXPECT_TRUE(gis.empty()) << c.what;
    }
}

TEST(NamedScores, GiNamesAndRestrictionLists)
{
    CRef<CSeq_align> aln = ReadAsn<CSeq_align>(HitText(
        "score { { id str \"gi:12345\", value int 0 }, { id str \"use_this_gi\", value int 7 } }, "));
    int score, sum_n, num_ident;
    double bits, evalue;
    std::list<TGi> gis;
    U::GetAlnScores(*aln, score, bits, evalue, sum_n, num_ident, gis);
    // The two forms keep the number in different places: "gi:12345" has it in the score's name and
    // its value 0 is ignored, while use_this_gi has it in the value.
    EXPECT_EQ(gis, (std::list<TGi>{12345, 7}));
    // The string overload replaces what the list held and writes both forms with a "gi:" prefix.
    std::list<std::string> seqs = {"dropped"};
    U::GetAlnScores(*aln, score, bits, evalue, sum_n, num_ident, seqs);
    EXPECT_EQ(seqs, (std::list<std::string>{"gi:12345", "gi:7"}));

    CRef<CSeq_align> bad = ReadAsn<CSeq_align>(HitText(
        "score { { id str \"gi:\", value int 0 } }, "));
    gis.clear();
    // A "gi:" name with no number after it raises an exception and is not skipped.
    EXPECT_ANY_THROW(U::GetAlnScores(*bad, score, bits, evalue, sum_n, num_ident, gis));

    // No scores: every value of the best HSP keeps its start.
    CRef<CSeq_align> bare = ReadAsn<CSeq_align>(HitText(""));
    std::unique_ptr<U::SSeqAlignSetCalcParams> p(
        U::GetSeqAlignSetCalcParams(*SetOf({bare}), 30, false));
    EXPECT_EQ(p->bitScore, 0.0);
    EXPECT_EQ(p->eValue, 0.0);
    EXPECT_EQ(p->identities, 0);
    EXPECT_EQ(p->alignLength, 1);
    EXPECT_EQ(p->percentIdentity, 0);
    // An empty set yields a null pointer, so callers must test the result before reading it.
    EXPECT_FALSE(U::GetSeqAlignSetCalcParams(CSeq_align_set(), 30, false));

    CRef<CSeq_align> subject = ReadAsn<CSeq_align>(HitText(
        "score { { id str \"seq_evalue\", value real { 1, 10, -9 } }, "
        "{ id str \"seq_percent_coverage\", value int 80 }, "
        "{ id str \"seq_hspnum\", value int 2 }, { id str \"sum_n\", value int -1 } }, "));
    // This variant takes the subject's summary from the stored seq_ scores and does not compute
    // it. A missing bit score stays -1 here, unlike the 0 above, and a sum_n of -1 is turned into
    // 1.
    p.reset(U::GetSeqAlignSetCalcParamsFromASN(*SetOf({subject})));
    EXPECT_DOUBLE_EQ(p->eValue, 1e-9);
    EXPECT_EQ(p->percentCoverage, 80);
    EXPECT_EQ(p->hspCount, 2);
    EXPECT_EQ(p->bitScore, -1.0);
    EXPECT_EQ(p->sumN, 1);
}

TEST(DendiagToDenseg, DiagonalsBecomeSegments)
{
    CRef<CSeq_align> two = ReadAsn<CSeq_align>(
        "Seq-align ::= { type diags, dim 2, score { { id str \"score\", value int 3 } }, "
        "segs dendiag { { dim 2, ids { local str \"q\", local str \"cd\" }, starts { 0, 10 }, "
        "len 5, scores { { id str \"score\", value int 1 } } }, { dim 2, ids { local str \"q\", "
        "local str \"cd\" }, starts { 20, 35 }, len 7, scores { { id str \"score\", "
        "value int 2 } } } } }");
    // Each diagonal becomes one segment in its original order, with starts interleaved by row. The
    // unaligned residues between the diagonals, query 5-19 and subject 15-34, get no segment, so
    // the length is 5 + 7 = 12.
    CRef<CSeq_align> ds = U::CreateDensegFromDendiag(*two);
    const CDense_seg& seg = ds->GetSegs().GetDenseg();
    EXPECT_EQ(seg.GetDim(), 2);
    EXPECT_EQ(seg.GetNumseg(), 2);
    EXPECT_EQ(seg.GetStarts(), (CDense_seg::TStarts{0, 10, 20, 35}));
    EXPECT_EQ(seg.GetLens(), (CDense_seg::TLens{5, 7}));
    // The id pair is taken once for the whole alignment and not per diagonal. The per-diagonal
    // scores are gathered on the Dense-seg, apart from the alignment's own score.
    EXPECT_EQ(seg.GetIds().size(), 2u);
    EXPECT_EQ(seg.GetScores().size(), 2u);
    EXPECT_EQ(ds->GetScore().size(), 1u);
    EXPECT_EQ(ds->GetType(), CSeq_align::eType_diags);
    EXPECT_EQ(U::GetAlignmentLength(*two, false), 12);

    CRef<CSeq_align> empty = ReadAsn<CSeq_align>(
        "Seq-align ::= { type diags, segs dendiag { } }");
    CRef<CSeq_align> none = U::CreateDensegFromDendiag(*empty);
    EXPECT_EQ(none->GetSegs().GetDenseg().GetNumseg(), 0);
    EXPECT_TRUE(none->GetSegs().GetDenseg().GetStarts().empty());
    EXPECT_TRUE(none->GetSegs().GetDenseg().GetIds().empty());

    CRef<CSeq_align> hit = ReadAsn<CSeq_align>(HitText());
    // Only CException is caught, so the message can be checked; an exception of another kind would
    // escape and fail the test.
    try {
        U::CreateDensegFromDendiag(*hit);
        ADD_FAILURE() << "a Dense-seg was converted";
    } catch (const CException& e) {
        EXPECT_EQ(e.GetMsg(), "Input Seq-align should be Dendiag!");
    }
}

TEST(Coverage, QueryAndSubjectRanges)
{
    // Covered is the size of the union of query ranges: 0-9 with 5-14 gives 15, and 0-9 with 10-19
    // gives 20.
    struct SCase { const char* what; std::vector<std::pair<int, int>> hsps; int covered; };
    // (query start, subject start) of 10-long diagonals.
    const SCase cases[] = {
        {"overlapping", {{0, 0}, {5, 100}}, 15},
        {"touching", {{0, 0}, {10, 100}}, 20},
        {"none", {}, 0},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        for (const auto& h : c.hsps) {
            set->Set().push_back(U::CreateDensegFromDendiag(*Diag(h.first, h.second, 10)));
        }
        EXPECT_EQ(U::GetMasterCoverage(*set), c.covered) << c.what;
    }

    CRef<CSeq_align_set> set = SetOf({U::CreateDensegFromDendiag(*Diag(0, 0, 50)),
                                      U::CreateDensegFromDendiag(*Diag(60, 100, 50))});
    int covered = 0;
    // Starts as true so that the later check proves the call wrote false.
    bool flip = true;
    CRange<TSeqPos> range = U::GetSeqAlignCoverageParams(*set, &covered, &flip);
    // The range spans from the lowest to the highest subject position, one-based, and includes the
    // hole between hits: subject 0-49 and 100-149 give 1-150. The covered count is of query
    // residues, 50 + 50.
    EXPECT_EQ(range.GetFrom(), 1u);
    EXPECT_EQ(range.GetTo(), 150u);
    EXPECT_EQ(covered, 100);
    EXPECT_FALSE(flip);
    range = U::GetSeqAlignCoverageParams(
        *SetOf({U::CreateDensegFromDendiag(*Diag(60, 100, 50))}), &covered, &flip);
    EXPECT_EQ(range.GetFrom(), 101u);
    EXPECT_EQ(range.GetTo(), 150u);
    range = U::GetSeqAlignCoverageParams(CSeq_align_set(), &covered, &flip);
    // With no alignments the range is 1 to 1, not an empty range.
    EXPECT_EQ(range.GetFrom(), 1u);
    EXPECT_EQ(range.GetTo(), 1u);
}

TEST(Coverage, UniqueSubjectRegionsCountOnce)
{
    // The same subject stretch twice: only the first query range counts.
    CRef<CSeq_align_set> same = SetOf({Diag(0, 100, 10), Diag(40, 100, 10)});
    EXPECT_EQ(U::GetUniqSeqCoverage(*same), 10);
    // Disjoint subject stretches, overlapping query ranges.
    CRef<CSeq_align_set> apart = SetOf({Diag(0, 100, 10), Diag(5, 300, 10)});
    EXPECT_EQ(U::GetUniqSeqCoverage(*apart), 15);
    // Half of the second subject stretch is new: its query half counts.
    CRef<CSeq_align_set> half = SetOf({Diag(0, 100, 10), Diag(50, 105, 10)});
    // Subject 105-109 is already taken by the first hit, leaving 110-114, which pairs with query
    // 55-59: 10 + 5 = 15. Plain query coverage would be 20.
    EXPECT_EQ(U::GetUniqSeqCoverage(*half), 15);
    CSeq_align_set empty;
    EXPECT_EQ(U::GetUniqSeqCoverage(empty), 0);
}
