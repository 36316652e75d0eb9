/*
 * Runs a local-alignment score search, its start finder and a table kept between searches, and
 * checks them against slow full-table references. A search yields a score and an inclusive end
 * cell; the start finder takes these and returns the start cell. The rectangle between the two is
 * then pushed into the forbidden ranges, and the next search has to look elsewhere. The fixture
 * gives a test its own matrix and ranges. Calls take the subject before the query and write the
 * subject end before the query end, so swapped arguments still compile.
 */
#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/smith_waterman.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace vorn;

namespace {

// A 4-letter alphabet: +5 on the diagonal, -4 off it.
struct SSwFixture : ::testing::Test {
    // Four rows and four columns, so test sequences must hold codes 0 to 3.
    int32_t**             matrix = nullptr;
    Tovin_ForbiddenRanges ranges = {};
    void SetUp() override
    {
        matrix = Qmv_Int4MatrixNew(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                matrix[i][j] = i == j ? 5 : -4;
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(Tovin_ForbiddenRangesInitialize(&ranges, 64), 0);
    }
    void TearDown() override
    {
        Qmv_Int4MatrixFree(&matrix);
        Tovin_ForbiddenRangesRelease(&ranges);
    }
};

// Full-table affine local alignment, the textbook way.
int ReferenceScore(const std::vector<uint8_t>& q, const std::vector<uint8_t>& s, int32_t** m,
                   int open, int extend)
{
    // Low enough that a gap with no start yet loses every maximum, yet far from INT_MIN, so
    // repeated subtraction cannot overflow.
    const int NEG = -1000000;
    size_t Q = q.size(), S = s.size();
    // H is the best score ending at a cell, E the best ending in a gap that steps along q, F the
    // same along s. Row and column 0 stand for empty prefixes, so sequence indexes are one lower
    // than table indexes.
    std::vector<std::vector<int>> H(Q + 1, std::vector<int>(S + 1, 0)),
        E(Q + 1, std::vector<int>(S + 1, NEG)), F(Q + 1, std::vector<int>(S + 1, NEG));
    int best = 0;
    for (size_t i = 1; i <= Q; ++i)
        for (size_t j = 1; j <= S; ++j) {
            // The first gap residue pays open + extend and later ones extend alone: with 11 and 1,
            // a gap of three costs 14.
            E[i][j] = std::max(E[i - 1][j] - extend, H[i - 1][j] - open - extend);
            F[i][j] = std::max(F[i][j - 1] - extend, H[i][j - 1] - open - extend);
            // The 0 lets an alignment start afresh at any cell, which is what makes it local.
            H[i][j] = std::max({0, H[i - 1][j - 1] + m[q[i - 1]][s[j - 1]], E[i][j], F[i][j]});
            best = std::max(best, H[i][j]);
        }
    return best;
}

// The same table with forbidden cells losing their diagonal term; the best
// cell is the first in row-major order.
struct SBest {
    // Both ends are zero-based and inclusive. A score of 0 comes with ends 0, 0.
    int score, qend, send;
    // Compares the end cell as well as the score, so a search that breaks ties differently fails.
    bool operator==(const SBest& o) const
    {
        return score == o.score && qend == o.qend && send == o.send;
    }
};
SBest ReferenceBest(const std::vector<uint8_t>& q, const std::vector<uint8_t>& s, int32_t** m,
                    int open, int extend, const std::vector<std::vector<bool>>& forbidden)
{
    const int NEG = -1000000;
    size_t Q = q.size(), S = s.size();
    std::vector<std::vector<int>> H(Q + 1, std::vector<int>(S + 1, 0)),
        E(Q + 1, std::vector<int>(S + 1, NEG)), F(Q + 1, std::vector<int>(S + 1, NEG));
    SBest best{0, 0, 0};
    for (size_t i = 1; i <= Q; ++i)
        for (size_t j = 1; j <= S; ++j) {
            E[i][j] = std::max(E[i - 1][j] - extend, H[i - 1][j] - open - extend);
            F[i][j] = std::max(F[i][j - 1] - extend, H[i][j - 1] - open - extend);
            // A forbidden cell offers 0, not NEG; H has a floor of 0 anyway, so the result is the
            // same. E and F are untouched, so a gap may still cross the cell.
            const int d = forbidden[i - 1][j - 1] ? 0 : H[i - 1][j - 1] + m[q[i - 1]][s[j - 1]];
            H[i][j] = std::max({0, d, E[i][j], F[i][j]});
            // The strict comparison keeps the first of equal cells: lowest query row, then lowest
            // subject column. With >= the last one would win.
            if (H[i][j] > best.score)
                best = {H[i][j], int(i - 1), int(j - 1)};
        }
    return best;
}

}  // namespace

TEST_F(SSwFixture, IdenticalSequencesAlignEndToEnd)
{
    // Eight matches at 5 give 40, and the last residue of both sequences has index 7.
    std::vector<uint8_t> a = {0, 1, 2, 3, 2, 1, 0, 3};
    int score, qend, send, qstart, sstart, reached;
    ASSERT_EQ(Tovin_SmithWatermanScoreOnly(&score, &send, &qend, a.data(), 8, a.data(), 8, matrix,
                                           11, 1, 0, &ranges),
              0);
    EXPECT_EQ(score, 40);
    EXPECT_EQ(qend, 7);
    EXPECT_EQ(send, 7);
    // Takes the end cell and score just found and searches for the start. It gets no query length,
    // as the query end already bounds the work.
    ASSERT_EQ(Tovin_SmithWatermanFindStart(&reached, &sstart, &qstart, a.data(), 8, a.data(),
                                           matrix, 11, 1, send, qend, score, 0, &ranges),
              0);
    EXPECT_EQ(reached, 40);
    EXPECT_EQ(qstart, 0);
    EXPECT_EQ(sstart, 0);
}

TEST_F(SSwFixture, NoPositiveCellGivesZeroAtTheOrigin)
{
    // The two share no residue, so every pair scores -4 and no cell rises above 0.
    std::vector<uint8_t> a = {0, 0, 0}, b = {1, 2, 3, 1};
    // Starting from -1 shows that the zeros below were written by the call.
    int score = -1, qend = -1, send = -1;
    ASSERT_EQ(Tovin_SmithWatermanScoreOnly(&score, &send, &qend, b.data(), 4, a.data(), 3, matrix,
                                           11, 1, 0, nullptr),
              0);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(qend, 0);
    EXPECT_EQ(send, 0);
    int r = -1, ss = -1, qs = -1;
    // Query end -1 leaves no query residues, so the wanted score of 5 cannot be reached and all
    // three outputs must come back as 0.
    Tovin_SmithWatermanFindStart(&r, &ss, &qs, b.data(), 4, a.data(), matrix, 11, 1, 3, -1, 5, 0,
                                 nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ss, 0);
    EXPECT_EQ(qs, 0);
}

TEST_F(SSwFixture, AgreesWithTheFullTableOnRandomPairs)
{
    // A fixed seed gives the same pairs on each run. Adding or reordering draws changes all later
    // rounds.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Lengths run from 5 to 34.
        std::vector<uint8_t> q(5 + rng() % 30), s(5 + rng() % 30);
        for (auto& c : q)
            c = rng() % 4;
        for (auto& c : s)
            c = rng() % 4;
        // plant a shared stretch with a one-residue insertion
        for (int k = 0; k < 4 && k + 1 < static_cast<int>(std::min(q.size(), s.size())); ++k)
            s[k + 1] = q[k];
        // Gaps are cheap beside a match of 5: with open 1 and extend 1, one inserted residue costs
        // 2, so gapped alignments can win.
        int open = 1 + rng() % 6, extend = 1 + rng() % 2;
        int score, qend, send;
        ASSERT_EQ(Tovin_SmithWatermanScoreOnly(&score, &send, &qend, s.data(),
                                               static_cast<int>(s.size()), q.data(),
                                               static_cast<int>(q.size()), matrix, open, extend,
                                               0, &ranges),
                  0);
        EXPECT_EQ(score, ReferenceScore(q, s, matrix, open, extend)) << round;
        int reached, ss, qs;
        Tovin_SmithWatermanFindStart(&reached, &ss, &qs, s.data(), static_cast<int>(s.size()),
                                     q.data(), matrix, open, extend, send, qend, score, 0,
                                     &ranges);
        EXPECT_EQ(reached, score) << round;
        // the stretch from the start point to the end point scores the same
        std::vector<uint8_t> qq(q.begin() + qs, q.begin() + qend + 1),
            sq(s.begin() + ss, s.begin() + send + 1);
        // Several starts may reach the same score, so the start itself is not compared. Cutting
        // out the rectangle and scoring it again proves that it holds a best alignment.
        EXPECT_EQ(ReferenceScore(qq, sq, matrix, open, extend), score) << round;
    }
}

TEST_F(SSwFixture, ForbiddenRangesExcludeFoundAlignments)
{
    // Two copies of a motif in the subject; the second one is weaker.
    std::vector<uint8_t> q = {0, 1, 2, 3, 0, 1};
    // Subject 0 to 5 matches the whole query for 30; subject 10 to 13 matches its first four
    // residues for 20.
    std::vector<uint8_t> s = {0, 1, 2, 3, 0, 1, 3, 3, 3, 3, 0, 1, 2, 3};
    int score, qend, send, reached, ss, qs;
    Tovin_SmithWatermanScoreOnly(&score, &send, &qend, s.data(), 14, q.data(), 6, matrix, 11, 1,
                                 0, &ranges);
    EXPECT_EQ(score, 30);
    Tovin_SmithWatermanFindStart(&reached, &ss, &qs, s.data(), 14, q.data(), matrix, 11, 1, send,
                                 qend, score, 0, &ranges);
    // The query end is exclusive and the subject end inclusive, hence the + 1 on one of them: the
    // call gets 0, 6, 0, 5.
    ASSERT_EQ(Tovin_ForbiddenRangesPush(&ranges, qs, qend + 1, ss, send), 0);
    EXPECT_EQ(ranges.is_empty, 0);
    int score2, qend2, send2;
    Tovin_SmithWatermanScoreOnly(&score2, &send2, &qend2, s.data(), 14, q.data(), 6, matrix, 11,
                                 1, 0, &ranges);
    EXPECT_EQ(score2, 20);
    EXPECT_EQ(send2, 13);
    EXPECT_EQ(qend2, 3);

    // A second interval on the same rows removes the other copy too.
    ASSERT_EQ(Tovin_ForbiddenRangesPush(&ranges, 0, 6, 10, 13), 0);
    // Intervals are counted per query row; row 0 now holds subject 0 to 5 and 10 to 13.
    EXPECT_EQ(ranges.num_forbidden[0], 2);
    Tovin_SmithWatermanScoreOnly(&score2, &send2, &qend2, s.data(), 14, q.data(), 6, matrix, 11,
                                 1, 0, &ranges);
    // What remains is the run of 3s at subject 6 to 9, and the query has a single 3 to match
    // there.
    EXPECT_LT(score2, 20);

    // Emptied ranges must behave like new ones, so the first alignment comes back with its 30.
    Tovin_ForbiddenRangesClear(&ranges);
    EXPECT_EQ(ranges.is_empty, 1);
    Tovin_SmithWatermanScoreOnly(&score2, &send2, &qend2, s.data(), 14, q.data(), 6, matrix, 11,
                                 1, 0, &ranges);
    EXPECT_EQ(score2, 30);
}

TEST_F(SSwFixture, PositionBasedRowsComeFromTheProfile)
{
    // A profile that likes residue 3 everywhere.
    int32_t** pssm = Qmv_Int4MatrixNew(3, 4);
    // Rows are query positions, so residue 3 scores 2, 3 and 4 in turn.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            pssm[i][j] = j == 3 ? 2 + i : -3;
    std::vector<uint8_t> s = {0, 3, 3, 3, 1};
    int score, qend, send;
    // The profile stands in for the query, which is null; the 1 before the ranges selects
    // position-based scoring.
    Tovin_SmithWatermanScoreOnly(&score, &send, &qend, s.data(), 5, nullptr, 3, pssm, 11, 1, 1,
                                 nullptr);
    // Rows 0 to 2 line up with the 3s at subject 1 to 3, giving 9 without a gap.
    EXPECT_EQ(score, 2 + 3 + 4);
    EXPECT_EQ(qend, 2);
    EXPECT_EQ(send, 3);
    Qmv_Int4MatrixFree(&pssm);
}

// A window searched again and again, each alignment found forbidding its
// rectangle: the row-by-row search and the kept table find the same best
// cell as the full table every time, however many intervals a row holds
// and whichever way gaps lead around them.
TEST_F(SSwFixture, RepeatedSearchesAgreeWithTheFullTable)
{
    std::mt19937 rng(29);
    // From dear to free opening: a one-residue gap costs 12, 3, 1 and 7, so that paths around a
    // forbidden rectangle differ.
    const struct {
        int open, extend;
    } costs[] = {{11, 1}, {2, 1}, {0, 1}, {5, 2}};
    // Counts searches that found an alignment; the break on an empty result skips the increment.
    int searches = 0;
    for (const auto& c : costs)
        for (int round = 0; round < 12; ++round) {
            // Repeats of one motif in both: many alignments per window.
            std::vector<uint8_t> motif(3 + rng() % 5);
            for (auto& x : motif)
                x = rng() % 4;
            // About one draw in three appends the whole motif, the others a random residue. A
            // motif may overshoot n, so the final resize cuts it.
            auto fill = [&](size_t n) {
                std::vector<uint8_t> v;
                while (v.size() < n) {
                    if (rng() % 3 == 0)
                        v.insert(v.end(), motif.begin(), motif.end());
                    else
                        v.push_back(rng() % 4);
                }
                v.resize(n);
                return v;
            };
            const std::vector<uint8_t> q = fill(10 + rng() % 40), s = fill(10 + rng() % 60);
            const int Q = int(q.size()), S = int(s.size());
            // The ranges are shared by all rounds, so they must be emptied along with the new mask
            // and table.
            Tovin_ForbiddenRangesClear(&ranges);
            std::vector<std::vector<bool>> forbidden(Q, std::vector<bool>(S, false));
            // Built once per window and then updated by each new rectangle, unlike the row search,
            // which starts over. The limit of 2^20 is far above the largest window, 49 by 69.
            Tovin_SmithWatermanTable* table = Tovin_SmithWatermanTableNew(
                s.data(), S, q.data(), Q, matrix, c.open, c.extend, 0, int64_t(1) << 20);
            ASSERT_NE(table, nullptr);
            for (int found = 0; found < 60; ++found, ++searches) {
                const SBest want = ReferenceBest(q, s, matrix, c.open, c.extend, forbidden);
                SBest rows{}, kept{};
                ASSERT_EQ(Tovin_SmithWatermanScoreOnly(&rows.score, &rows.send, &rows.qend,
                                                       s.data(), S, q.data(), Q, matrix, c.open,
                                                       c.extend, 0, &ranges),
                          0);
                Tovin_SmithWatermanTableBest(table, &kept.score, &kept.send, &kept.qend);
                ASSERT_EQ(rows, want) << "open " << c.open << " round " << round << " search "
                                      << found;
                ASSERT_EQ(kept, want) << "open " << c.open << " round " << round << " search "
                                      << found;
                // Checked after the comparisons, so the final empty result is compared too.
                if (want.score <= 0)
                    break;
                int reached, ss, qs;
                ASSERT_EQ(Tovin_SmithWatermanFindStart(&reached, &ss, &qs, s.data(), S, q.data(),
                                                       matrix, c.open, c.extend, want.send,
                                                       want.qend, want.score, 0, &ranges),
                          0);
                // Now and then a rectangle reaching past the window's end.
                const int send = want.send + (found % 7 == 3 ? 100 : 0);
                // The ranges, the table and the mask must receive the same rectangle, or the next
                // comparison fails for no fault of the search.
                ASSERT_EQ(Tovin_ForbiddenRangesPush(&ranges, qs, want.qend + 1, ss, send), 0);
                Tovin_SmithWatermanTableForbid(table, qs, want.qend + 1, ss, send);
                // The mask has no columns past the window, so the subject end is clipped to S - 1
                // here, while the other two get it unclipped.
                for (int i = qs; i <= want.qend; ++i)
                    for (int j = ss; j <= std::min(send, S - 1); ++j)
                        forbidden[i][j] = true;
            }
            Tovin_SmithWatermanTableFree(table);
        }
    // Guards against windows that run dry early: 48 windows must give more than ten alignments
    // apiece on average.
    EXPECT_GT(searches, 500);
    // A window larger than the table may be is searched row by row.
    std::vector<uint8_t> a(40, 1);
    // 40 by 40 makes 1600 cells, one above the limit of 1599, so no table is made.
    EXPECT_EQ(Tovin_SmithWatermanTableNew(a.data(), 40, a.data(), 40, matrix, 11, 1, 0, 1599),
              nullptr);
}
