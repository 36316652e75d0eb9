// Smith-Waterman alignment: best scores against an independent local
// aligner, cutoffs, skipped contexts, and the reported alignments' scripts
// rescored along the sequences.
#include <algo/tovin/core/tovin_smith_waterman.hpp>
#include <algo/tovin/composition/smith_waterman.hpp>

#include "protein_fixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

// Each residue takes one draw, taken modulo 20 as an index into the letters, and the text is then
// turned into codes. A fixed seed therefore fixes the sequences, but one draw added or removed
// anywhere changes every sequence made after it.
std::vector<uint8_t> s_Random(std::mt19937& rng, int n)
{
    static const char kLetters[] = "ARNDCQEGHILKMFPSTWYV";
    std::string text;
    for (int i = 0; i < n; ++i)
        text += kLetters[rng() % 20];
    return ProteinCodes(text);
}

// Holds the structures an alignment call needs, wired to each other by pointers into this same
// object: score.options, ext.options, hit.options and hit.cutoffs. It also owns sbp and ga, so it
// has to stay in place; a copy would point into the first object and free both a second time.
struct SAligner {
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    TovinScoringOptions score_opts{};
    TovinScoringParameters score{};
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    TovinHitSavingOptions hit_opts{};
    // hit.cutoffs points at this array, so a test changes the cutoff of its next search by writing
    // here. Zero lets a hit of any score through.
    TovinGappedCutoffs cutoffs[2] = {{0, 0}, {0, 0}};
    TovinHitSavingParameters hit{};
    TovinGapAlignStruct* ga = nullptr;

    SAligner()
    {
        // The name has to be set before the fill, which picks the matrix by it.
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        score.options = &score_opts;
        // A gap run of n letters costs 11 + n, so one letter costs 12 and two cost 13. Oracle
        // passes the same 11 and 1 as literals and must change together with these.
        score.gap_open = 11;
        score.gap_extend = 1;
        ext_opts.ePrelimGapExt = ePrelimGapSmithWaterman;
        ext_opts.eTbackExt = eTbackSmithWatermanAll;
        ext.options = &ext_opts;
        ext.gap_x_dropoff = 38;
        hit.options = &hit_opts;
        hit.cutoffs = cutoffs;
        // Made last, because it takes the scoring and extension parameters set above and the block
        // with its matrix already filled.
        EXPECT_EQ(TOVIN_GapAlignStructNew(&score, &ext, 1000, sbp, &ga), 0);
    }
    ~SAligner()
    {
        TOVIN_GapAlignStructFree(ga);
        TovinScoreBlkFree(sbp);
    }

    // The best local score from the separate score-only aligner. The subject goes in first and the
    // query second, with the end positions in the same order; BLOSUM62 is symmetric, so the score
    // does not depend on which comes first. It reads the block's matrix, not a profile.
    int Oracle(std::vector<uint8_t>& q, std::vector<uint8_t>& s)
    {
        int best = 0, q_end = 0, s_end = 0;
        EXPECT_EQ(Tovin_SmithWatermanScoreOnly(&best, &s_end, &q_end, s.data(),
                                               static_cast<int>(s.size()), q.data(),
                                               static_cast<int>(q.size()),
                                               sbp->score_matrix->scores, 11, 1, 0, nullptr),
                  0);
        return best;
    }

    /// The score of an HSP's script walked along the sequences; the script
    /// must use up exactly the HSP's ranges.
    int Rescore(const TovinHSP* h, const std::vector<uint8_t>& q, const std::vector<uint8_t>& s)
    {
        int qi = h->query.offset, si = h->subject.offset, total = 0;
        const GapEditScript* es = h->edit_script;
        // A missing script scores 0 and leaves both positions at the start, so the end checks
        // below fail unless the ranges are empty.
        for (int i = 0; es && i < es->run_count; ++i) {
            const int n = es->lengths[i];
            if (es->kinds[i] == eGapOpAligned) {
                for (int k = 0; k < n; ++k)
                    total += sbp->score_matrix->scores[q[qi + k]][s[si + k]];
                qi += n;
                si += n;
            } else {
                // The opening cost is charged once per run: two letters cost 11 + 2 = 13. A gap in
                // the query uses up subject letters, so si moves; the other gap kind moves qi.
                total -= score.gap_open + n * score.gap_extend;
                (es->kinds[i] == eGapOpGapInQuery ? si : qi) += n;
            }
        }
        EXPECT_EQ(qi, h->query.end);
        EXPECT_EQ(si, h->subject.end);
        return total;
    }
};

}  // namespace

// Each pair of sequences is searched twice, with the cutoff at the independent score and one above
// it. A hit at the first and none at the second show that the cutoff itself is inclusive.
TEST(SmithWaterman, ScoreOnlyMatchesAnIndependentAligner)
{
    SAligner a;
    std::mt19937 rng(11);
    const struct {
        int q_len, s_len;
    } sizes[] = {{60, 40}, {40, 60}, {50, 50}, {1, 30}};
    for (const auto& size : sizes)
        for (int round = 0; round < 5; ++round) {
            std::vector<uint8_t> q = s_Random(rng, size.q_len), s = s_Random(rng, size.s_len);
            // A shared stretch with a gap makes the best score worth finding.
            if (size.q_len > 30 && size.s_len > 30) {
                std::vector<uint8_t> core = s_Random(rng, 20);
                // The first ten core letters go to query positions 5 to 14 and the last ten to 18
                // to 27, while the subject has all twenty in a row at 8 to 27. Joining both halves
                // skips three query letters for 11 + 3 = 14. The shortest query here, 40, has room
                // for this.
                std::copy(core.begin(), core.begin() + 10, q.begin() + 5);
                std::copy(core.begin() + 10, core.end(), q.begin() + 18);
                std::copy(core.begin(), core.end(), s.begin() + 8);
            }
            const int expected = a.Oracle(q, s);
            TovinQueryInfo* info = TovinQueryInfoNew(eProgTovinp, 1);
            info->context_array[0].context_length = size.q_len;
            TOVIN_SequenceBlk qb = SequenceOver(q), sb = SequenceOver(s);
            TovinInitHitList* hits = TOVIN_InitHitListNew();
            for (int cutoff : {expected, expected + 1}) {
                a.cutoffs[0].cutoff_score = cutoff;
                // Reset on each pass, since the search makes the list and the test frees it. A
                // search without hits still gives a list, with a count of 0.
                TovinHSPList* list = nullptr;
                ASSERT_EQ(TOVIN_SmithWatermanGetGappedScore(eProgTovinp, &qb, info, &sb, a.ga,
                                                            &a.score, &a.ext, &a.hit, hits,
                                                            &list),
                          0);
                ASSERT_NE(list, nullptr);
                if (cutoff == expected) {
                    ASSERT_EQ(list->hsp_count, 1);
                    EXPECT_EQ(list->hsps[0]->score, expected);
                    // The ends are the full sequence lengths, 60 and 40 for the first size, and
                    // not the end of the best alignment.
                    EXPECT_EQ(list->hsps[0]->query.end, size.q_len);
                    EXPECT_EQ(list->hsps[0]->subject.end, size.s_len);
                } else {
                    EXPECT_EQ(list->hsp_count, 0);
                }
                Tovin_HSPListFree(list);
            }
            TOVIN_InitHitListFree(hits);
            TovinQueryInfoFree(info);
        }
}

TEST(SmithWaterman, InvalidContextsAndMissingArgumentsAreSkipped)
{
    SAligner a;
    // The query is the ten-letter subject, five A, and the subject again at offset 15. Both
    // contexts match it perfectly and the cutoffs are zero, so is_valid alone keeps the second one
    // out.
    std::vector<uint8_t> q = ProteinCodes("MKWVTFISLLAAAAAMKWVTFISLL"), s = ProteinCodes("MKWVTFISLL");
    TovinQueryInfo* info = TovinQueryInfoNew(eProgTovinp, 2);
    info->context_array[0].context_length = 10;
    info->context_array[1].query_offset = 15;
    info->context_array[1].context_length = 10;
    info->context_array[1].is_valid = false;
    TOVIN_SequenceBlk qb = SequenceOver(q), sb = SequenceOver(s);
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_SmithWatermanGetGappedScore(eProgTovinp, &qb, info, &sb, a.ga, &a.score,
                                                &a.ext, &a.hit, hits, &list),
              0);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->context, 0);
    // A null initial hit list is refused with status 1.
    EXPECT_EQ(TOVIN_SmithWatermanGetGappedScore(eProgTovinp, &qb, info, &sb, a.ga, &a.score,
                                                &a.ext, &a.hit, nullptr, &list),
              1);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);
    TovinQueryInfoFree(info);
}

TEST(SmithWaterman, TracebackReportsEveryDistinctAlignment)
{
    // Two regions joined by a stretch that drives the score to 0; the query
    // is the longer sequence in one case (rows) and the shorter in the other
    // (the subject gives the rows and gap kinds are exchanged).
    SAligner a;
    std::mt19937 rng(3);
    std::vector<uint8_t> r1 = ProteinCodes("MKWVTFISLLFLFSSAYS"), r2 = ProteinCodes("WHCYKMPWCQHW");
    std::vector<uint8_t> gapped_r1 = r1;
    // Drops letters 9 and 10, L and F, leaving 16 of the 18. The matching letters score 81 in
    // BLOSUM62 and the gap of two costs 13, so this region is worth 68; the second region, r2,
    // scores 96 against itself.
    gapped_r1.erase(gapped_r1.begin() + 9, gapped_r1.begin() + 11);  // a gap inside
    for (bool query_longer : {true, false}) {
        std::vector<uint8_t> longer = s_Random(rng, 10), shorter = s_Random(rng, 3);
        longer.insert(longer.end(), r1.begin(), r1.end());
        // Sixty P meet sixty G on the other side at -2 each, a loss of 120. That is more than the
        // 68 of the first region, so no single alignment gains by running through both.
        longer.insert(longer.end(), 60, ProteinCodes("P")[0]);
        longer.insert(longer.end(), r2.begin(), r2.end());
        shorter.insert(shorter.end(), gapped_r1.begin(), gapped_r1.end());
        shorter.insert(shorter.end(), 60, ProteinCodes("G")[0]);
        shorter.insert(shorter.end(), r2.begin(), r2.end());
        std::vector<uint8_t>& q = query_longer ? longer : shorter;
        std::vector<uint8_t>& s = query_longer ? shorter : longer;
        TovinHSP* tmpl = nullptr;
        Tovin_HSPInit(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, &tmpl);
        TovinHSPList* list = Tovin_HSPListNew(0);
        SmithWatermanScoreWithTraceback(eProgTovinp, q.data(), static_cast<int>(q.size()),
                                        s.data(), static_cast<int>(s.size()), tmpl, list,
                                        &a.score, &a.hit, a.ga, 0, 40);
        // The count of two below is for the list after hits sharing an endpoint have been purged.
        Tovin_HSPListPurgeHSPsWithCommonEndpoints(eProgTovinp, list, true);
        std::vector<int> scores;
        bool gap_seen = false;
        for (int i = 0; i < list->hsp_count; ++i) {
            const TovinHSP* h = list->hsps[i];
            ASSERT_NE(h->edit_script, nullptr);
            EXPECT_EQ(a.Rescore(h, q, s), h->score) << query_longer;
            scores.push_back(h->score);
            for (int k = 0; k < h->edit_script->run_count; ++k)
                if (h->edit_script->kinds[k] != eGapOpAligned) {
                    gap_seen = true;
                    // The two letters missing from the shorter side.
                    EXPECT_EQ(h->edit_script->kinds[k],
                              query_longer ? eGapOpGapInSubject : eGapOpGapInQuery);
                }
        }
        EXPECT_TRUE(gap_seen);
        EXPECT_EQ(list->hsp_count, 2) << query_longer;
        // The best reported alignment has to reach the score the other aligner finds over the
        // whole sequences.
        EXPECT_EQ(*std::max_element(scores.begin(), scores.end()), a.Oracle(q, s));
        Tovin_HSPListFree(list);
        Tovin_HSPFree(tmpl);
    }
}

TEST(SmithWaterman, ProfileRowsAndTheSubjectsCutoff)
{
    // The profile search: the query side is two concatenated profiles, the
    // cutoff that of the subject's ordinal number, not of the context.
    SAligner a;
    std::vector<uint8_t> consensus = ProteinCodes("MKWVTFISLL");
    std::vector<std::vector<int32_t>> rows;
    for (int profile = 0; profile < 2; ++profile)
        for (uint8_t c : consensus) {
            // Each row costs 2 for any letter but one, which scores 6. Profile 0 rewards P, which
            // the subject lacks, so it never rises above 0; profile 1 rewards the consensus and
            // scores 10 * 6 = 60.
            std::vector<int32_t> row(28, -2);
            row[profile == 1 ? c : ProteinCodes("P")[0]] = 6;
            rows.push_back(row);
        }
    // The pointers are taken once rows is complete. The matrix and the profile refer to this
    // storage, so rows must outlive the search.
    std::vector<int32_t*> row_ptrs;
    for (auto& r : rows)
        row_ptrs.push_back(r.data());
    STovinScoreMatrix matrix{row_ptrs.data(), 28, rows.size(), nullptr, 0};
    SZevOvezoScoreMatrix pssm{&matrix, nullptr, nullptr};
    // The structure from the constructor was made without a profile. It is made again after
    // sbp->pssm is set, and uses_pssm confirms that the new one works from the rows.
    TOVIN_GapAlignStructFree(a.ga);
    a.sbp->pssm = &pssm;
    ASSERT_EQ(TOVIN_GapAlignStructNew(&a.score, &a.ext, 1000, a.sbp, &a.ga), 0);
    ASSERT_TRUE(a.ga->uses_pssm);

    // The query letters are placeholders, since the scores come from the profile rows; the length
    // of 20 matches the two contexts of ten rows.
    std::vector<uint8_t> db(20, 0);
    TovinQueryInfo* info = TovinQueryInfoNew(eProgRpsTovin, 2);
    info->context_array[0].context_length = 10;
    info->context_array[1].query_offset = 10;
    info->context_array[1].context_length = 10;
    std::vector<uint8_t> subject = ProteinCodes("GGMKWVTFISLLGG");
    TOVIN_SequenceBlk qb = SequenceOver(db), sb = SequenceOver(subject);
    sb.ordinal_id = 0;
    // The hit of 60 belongs to context 1 but subject 0. It passes the 50 of the subject's entry,
    // and would be lost against the 1000 that a lookup by context would find.
    a.cutoffs[0].cutoff_score = 50;
    a.cutoffs[1].cutoff_score = 1000;
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_SmithWatermanGetGappedScore(eProgRpsTovin, &qb, info, &sb, a.ga, &a.score,
                                                &a.ext, &a.hit, hits, &list),
              0);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->context, 1);
    EXPECT_EQ(list->hsps[0]->score, 60);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);
    TovinQueryInfoFree(info);
    // The structure goes while the local profile still exists. Setting ga to null keeps the
    // destructor from freeing it twice, and clearing pssm leaves the block no pointer to a local
    // that is about to end.
    TOVIN_GapAlignStructFree(a.ga);
    a.ga = nullptr;
    a.sbp->pssm = nullptr;
}
