// The X-drop traceback in 16-bit lanes, thirty-two a register where the CPU
// has them and sixteen, against the scalar pass: the same scores, offsets
// and paths on profiles at the rescoring's scale, and the scalar pass's
// answer through the traceback whenever the lanes give up.
#include <algo/tovin/composition/composition_adjust.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include "tovin_gapalign_private.hpp"
#include "gap_aligner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vorn;

namespace {

typedef std::vector<std::pair<int, int>> TRuns;

/// The width the test at hand holds to the scalar pass: every aligner's
/// eight_lanes_only.
bool s_EightLanesOnly = false;

TRuns s_Runs(const GapPrelimEditBlock* b)
{
    TRuns v;
    for (int i = 0; i < b->pair_count; ++i)
        v.emplace_back(b->pairs[i].kind, b->pairs[i].count);
    return v;
}

struct SPass {
    int score, a, b;
    TRuns runs;
    bool operator==(const SPass& o) const
    {
        return score == o.score && a == o.a && b == o.b && runs == o.runs;
    }
};

std::ostream& operator<<(std::ostream& out, const SPass& p)
{
    return out << "score " << p.score << " at " << p.a << "," << p.b << ", " << p.runs.size()
               << " runs";
}

/// A profile of `length` rows scored like BLOSUM62 times `scale` around a
/// consensus, with noise, and an aligner over it; with no scale the
/// consensus is a query scored by BLOSUM62 itself.
struct SProfileAligner : SAligner {
    std::mt19937 rng;
    std::vector<uint8_t> consensus;

    SProfileAligner(int length, int scale, int gap_open, int gap_extend, int x_drop,
                    unsigned seed)
        : SAligner(gap_open, gap_extend, x_drop, false), rng(seed)
    {
        consensus = Random(length);
        if (scale > 0) {
            sbp->pssm = SZevOvezoScoreMatrixNew(length);
            for (int p = 0; p < length; ++p)
                for (int r = 0; r < sbp->alphabet_size; ++r)
                    Row(p)[r] = scale * Pair(consensus[p], r) + static_cast<int>(rng() % 41) - 20;
        }
        MakeWorkspace();
        ga->eight_lanes_only = s_EightLanesOnly;
    }
    int32_t* Row(int p) { return sbp->pssm->matrix->scores[p]; }
    std::vector<uint8_t> Random(int length)
    {
        static const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";
        std::vector<uint8_t> v(length);
        for (auto& r : v)
            r = AMINOACID_TO_VORNSTDAA[static_cast<int>(kAminoAcids[rng() % 20])];
        return v;
    }
    /// The consensus from `from` on, mutated by `percent`, in random flanks.
    std::vector<uint8_t> Subject(int from, int percent)
    {
        std::vector<uint8_t> s = Random(5 + rng() % 30);
        for (size_t p = from; p < consensus.size(); ++p) {
            const unsigned roll = rng() % 100;
            if (roll < unsigned(percent) / 2)
                s.push_back(Random(1)[0]);
            else if (roll >= unsigned(percent) / 2 + 2)  // else deleted
                s.push_back(consensus[p]);
            if (rng() % 100 < 3)
                for (uint8_t r : Random(1 + rng() % 3))
                    s.push_back(r);
        }
        for (uint8_t r : Random(rng() % 30))
            s.push_back(r);
        return s;
    }
    /// One pass from profile row q and subject column s, forwards over the
    /// rows after them or backwards from them: the 16-bit lanes (`lanes`)
    /// (as wide as the test holds them) or the scalar pass.
    SPass Run(const std::vector<uint8_t>& subject, int q, int s, bool reverse, bool lanes)
    {
        const int length = static_cast<int>(consensus.size());
        const int M = reverse ? q + 1 : length - q - 1;
        const int N = reverse ? s + 1 : static_cast<int>(subject.size()) - s - 1;
        const uint8_t* B = reverse ? subject.data() : subject.data() + s;
        GapPrelimEditBlock* blk = reverse ? ga->reverse_block : ga->forward_block;
        GapPrelimEditBlockReset(blk);
        SPass r{};
        ga->scalar_only = !lanes;
        // A query is passed as a subject is: at the start pair forwards.
        const uint8_t* A = sbp->pssm ? nullptr : reverse ? consensus.data() : consensus.data() + q;
        r.score = lanes ? s_ShortLaneAlignEx(A, B, M, N, &r.a, &r.b, blk, ga, &score, q, reverse)
                        : ALIGN_EX(A, B, M, N, &r.a, &r.b, blk, ga, &score, q, false, reverse,
                                   nullptr);
        ga->scalar_only = false;
        r.runs = s_Runs(blk);
        return r;
    }
};

/// Each test at both widths.
class ShortLaneXDrop : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!__builtin_cpu_supports("avx2"))
            GTEST_SKIP() << "no 16-bit lanes on this CPU";
        if (!GetParam()
            && !(__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")))
            GTEST_SKIP() << "no 32 lanes a register on this CPU";
        s_EightLanesOnly = GetParam();
    }
    void TearDown() override { s_EightLanesOnly = false; }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Widths, ShortLaneXDrop, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SixteenLanes" : "ThirtyTwoLanes";
                         });

// The rescoring's scale (gaps 11 and 1 times 32), bands from narrow to
// wide, profiles with cells that lie at and below the lanes' floor, and
// pairs from near-identical to unrelated.
TEST_P(ShortLaneXDrop, GivesTheScalarPassesExtensions)
{
    struct {
        int scale, go, ge, x_drop;
    } settings[] = {{32, 352, 32, 2077}, {32, 352, 32, 600}, {32, 352, 32, 9000},
                    {1, 11, 1, 38},      {10, 50, 40, 300},  {32, 0, 5, 1500}};
    int cases = 0, cut = 0, given_up = 0;
    for (const auto& set : settings) {
        SProfileAligner al(300, set.scale, set.go, set.ge, set.x_drop, 91 + set.x_drop);
        // Cells no residue should take, and one far below the lanes' range.
        for (int p = 0; p < 300; ++p) {
            al.Row(p)[0] = -32768;
            al.Row(p)[kTovinCompoStopCode] = p % 7 ? -32768 : -1000000;
        }
        for (int trial = 0; trial < 30; ++trial) {
            const int q = 10 + al.rng() % 280;
            const std::vector<uint8_t> subject =
                trial % 5 ? al.Subject(q > 40 ? q - 40 : 0, trial % 60) : al.Random(200);
            const int s = std::min<int>(subject.size() - 1, 40 + al.rng() % 30);
            for (bool reverse : {false, true}) {
                const SPass want = al.Run(subject, q, s, reverse, false);
                const SPass got = al.Run(subject, q, s, reverse, true);
                ++cases;
                if (got.score < 0) {  // a long near-identical stretch
                    EXPECT_TRUE(got.runs.empty());
                    ++given_up;
                    continue;
                }
                EXPECT_EQ(got, want) << "scale " << set.scale << " x_drop " << set.x_drop
                                     << " trial " << trial << (reverse ? " backwards" : "");
                cut += want.runs.size() > 1;
            }
        }
    }
    EXPECT_GT(cut, cases / 4);  // many paths hold gaps
    EXPECT_LT(given_up, cases / 10);
}

// A query scored by the matrix, read from either end.
TEST_P(ShortLaneXDrop, MatrixRowsOfAQueryGiveTheScalarPassesExtensions)
{
    SProfileAligner al(250, 0, 11, 1, 38, 5);
    int cut = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const int q = 20 + al.rng() % 200;
        const std::vector<uint8_t> subject = al.Subject(q > 30 ? q - 30 : 0, 10 + trial);
        const int s = std::min<int>(subject.size() - 1, 30 + al.rng() % 20);
        for (bool reverse : {false, true}) {
            const SPass want = al.Run(subject, q, s, reverse, false);
            EXPECT_EQ(al.Run(subject, q, s, reverse, true), want)
                << "trial " << trial << (reverse ? " backwards" : "");
            cut += want.runs.size() > 1;
        }
    }
    EXPECT_GT(cut, 10);
}

// Where the lanes give up they leave the edit block empty, and the
// traceback's answer is still the scalar pass's.
TEST_P(ShortLaneXDrop, GivesUpBeforeTheLanesOverflow)
{
    enum { kLength = 400 };
    struct {
        const char* what;
        int row_bonus;         // added to each consensus cell
        int fence_at;          // subject position made a fence, or -1
        int x_drop;
        bool lanes_take_it;
    } cases[] = {
        {"an ordinary pair", 0, -1, 2077, true},
        {"a best past the lanes' range", 300, -1, 2077, false},
        {"a row score above the lanes' ceiling", 2500, -1, 2077, false},
        {"a fence in the columns", 0, 330, 2077, false},
        {"an X-drop too near the range's end", 0, -1, 20000, false},
    };
    for (const auto& c : cases) {
        SProfileAligner al(kLength, 32, 352, 32, c.x_drop, 7);
        for (int p = 0; p < kLength; ++p)
            al.Row(p)[al.consensus[p]] += c.row_bonus;
        std::vector<uint8_t> subject = al.consensus;
        if (c.fence_at >= 0)
            subject[c.fence_at] = kTovinFenceByte;
        const int q = 300, s = 300;
        const SPass got = al.Run(subject, q, s, false, true);
        EXPECT_EQ(got.score >= 0, c.lanes_take_it) << c.what;
        if (got.score < 0)
            EXPECT_TRUE(got.runs.empty()) << c.what;
        else
            EXPECT_EQ(got, al.Run(subject, q, s, false, false)) << c.what;

        // Both halves through the traceback, against the scalar passes.
        TovinGapAlignStruct* ga = al.ga;
        auto traced = [&](bool scalar) {
            ga->scalar_only = scalar;
            Boolean fence_hit = false;
            EXPECT_EQ(TOVIN_GappedAlignmentWithTraceback(eProgRpsTovin, nullptr, subject.data(),
                                                         ga, &al.score, q, s, kLength,
                                                         subject.size(), &fence_hit),
                      0);
            ga->scalar_only = false;
            const std::vector<int> where{ga->best_score, ga->q_begin, ga->q_end, ga->s_begin,
                                         ga->s_end, bool(fence_hit)};
            std::vector<int> script;
            for (int i = 0; ga->script && i < ga->script->run_count; ++i) {
                script.push_back(ga->script->kinds[i]);
                script.push_back(ga->script->lengths[i]);
            }
            return std::make_pair(where, script);
        };
        EXPECT_EQ(traced(false), traced(true)) << c.what;
    }
}

// A stretch the profile lacks makes a row gap that runs past the band's
// end, over columns the lanes have not met, and the subject's end cut at
// every phase of a block of 32 stops the lanes at the last column.
TEST_P(ShortLaneXDrop, RowGapsPastTheBandAndTheSubjectsEndGiveTheScalarPassesExtensions)
{
    SProfileAligner al(150, 32, 352, 32, 2077, 17);
    int cases = 0, gapped = 0;
    for (int inserted : {0, 3, 16, 33, 50, 70}) {
        std::vector<uint8_t> full(al.consensus.begin(), al.consensus.begin() + 80);
        for (uint8_t r : al.Random(inserted))
            full.push_back(r);
        full.insert(full.end(), al.consensus.begin() + 80, al.consensus.end());
        for (int cut = 0; cut < 33; ++cut) {
            const std::vector<uint8_t> subject(full.begin(), full.end() - 20 - cut);
            for (bool reverse : {false, true}) {
                const int q = reverse ? 140 : 20, s = reverse ? int(subject.size()) - 11 : 20;
                const SPass want = al.Run(subject, q, s, reverse, false);
                const SPass got = al.Run(subject, q, s, reverse, true);
                if (got.score < 0)
                    continue;
                ++cases;
                gapped += want.runs.size() > 1;
                EXPECT_EQ(got, want) << inserted << " inserted, " << cut << " cut"
                                     << (reverse ? " backwards" : "");
            }
        }
    }
    EXPECT_GT(cases, 300);
    EXPECT_GT(gapped, 100);
}

// The best moving on again after a long run of rows without a rise (a
// stretch of the profile the subject lacks, or holds unrelated), twice in
// a pass, forwards and backwards.
TEST_P(ShortLaneXDrop, BestsLongAfterTheLastGiveTheScalarPassesExtensions)
{
    enum { kLength = 150, kFirst = 45, kSecond = 90 };
    for (int x_drop : {2077, 9000}) {
        SProfileAligner al(kLength, 32, 352, 32, x_drop, 23);
        for (int stretch : {3, 12, 17, 24, 30}) {
            for (bool deleted : {true, false}) {
                std::vector<uint8_t> subject;
                for (int p = 0; p < kLength; ++p) {
                    if ((p < kFirst || p >= kFirst + stretch)
                        && (p < kSecond || p >= kSecond + stretch))
                        subject.push_back(al.consensus[p]);
                    else if (!deleted)
                        subject.push_back(al.Random(1)[0]);
                }
                for (bool reverse : {false, true}) {
                    const int q = reverse ? kLength - 10 : 10;
                    const int s = reverse ? int(subject.size()) - 10 : 10;
                    const SPass want = al.Run(subject, q, s, reverse, false);
                    const SPass got = al.Run(subject, q, s, reverse, true);
                    const std::string what = std::to_string(stretch)
                                             + (deleted ? " deleted" : " unrelated")
                                             + (reverse ? " backwards" : "") + ", x_drop "
                                             + std::to_string(x_drop);
                    ASSERT_GE(got.score, 0) << what;
                    EXPECT_EQ(got, want) << what;
                    // The best lies past both stretches.
                    EXPECT_GT(want.a, reverse ? q - kFirst : kSecond + stretch - q) << what;
                }
            }
        }
    }
}

// A fence far past where the band dies, either way from the start pair:
// the lanes read the columns ahead of the band only so far, so they take
// the pass and give the scalar pass's extension, which never meets it.
TEST_P(ShortLaneXDrop, FencesPastTheBandsReachLeaveThePassToTheLanes)
{
    enum { kLength = 200 };
    SProfileAligner al(kLength, 32, 352, 32, 2077, 29);
    for (int beyond : {170, 183, 200}) {
        for (bool reverse : {false, true}) {
            // The profile's stretch 60-140 in unrelated flanks, the fence
            // `beyond` columns past its end on the side the pass walks to.
            std::vector<uint8_t> subject = al.Random(beyond + 20);
            subject[reverse ? 19 : beyond] = kTovinFenceByte;
            std::vector<uint8_t> related(al.consensus.begin() + 60, al.consensus.begin() + 140);
            if (reverse)
                subject.insert(subject.end(), related.begin(), related.end());
            else
                subject.insert(subject.begin(), related.begin(), related.end());
            const int q = reverse ? 139 : 60;
            const int s = reverse ? int(subject.size()) - 1 : 0;
            const SPass want = al.Run(subject, q, s, reverse, false);
            const SPass got = al.Run(subject, q, s, reverse, true);
            const std::string what = std::to_string(beyond) + (reverse ? " backwards" : "");
            ASSERT_GE(got.score, 0) << what;
            EXPECT_EQ(got, want) << what;
        }
    }
}

// Gaps that cost nothing to open make a row gap worth as much as the cell
// it leaves; dear to extend, they leave the best stalled over an unrelated
// stretch for rows past those that keep states, until it rises again after
// it.  The passes still give the scalar pass's extensions.
TEST_P(ShortLaneXDrop, FreeGapOpeningsLongAfterTheBestGiveTheScalarPassesExtensions)
{
    enum { kLength = 150, kStart = 40 };
    int cases = 0;
    for (int gap_extend : {150, 300}) {
        SProfileAligner al(kLength, 32, 0, gap_extend, 3000, 31 + gap_extend);
        for (int stretch : {24, 40}) {
            std::vector<uint8_t> subject(al.consensus);
            for (int p = kStart; p < kStart + stretch; ++p)
                subject[p] = al.Random(1)[0];
            for (bool reverse : {false, true}) {
                const int q = reverse ? kLength - 10 : 10;
                const SPass want = al.Run(subject, q, q, reverse, false);
                const SPass got = al.Run(subject, q, q, reverse, true);
                if (got.score < 0)
                    continue;
                ++cases;
                EXPECT_EQ(got, want) << "extend " << gap_extend << ", " << stretch
                                     << (reverse ? " unrelated backwards" : " unrelated");
            }
        }
    }
    EXPECT_GT(cases, 4);
}

// Passes of a single row or column and a few more, over subjects that hold
// every letter the rows score, with an X-drop that lets the band run on and
// one so small that the cells die at once: the tables' letters, the band's
// ends (bands of 31 to 33 and 63 and 64 columns among them) and a row with
// one cell.
TEST_P(ShortLaneXDrop, PassesOfOneRowOrColumnOverEveryLetterGiveTheScalarPassesExtensions)
{
    enum { kLength = 60 };
    const struct {
        int rows, columns;
    } shapes[] = {{1, 1},   {1, 40},  {40, 1},  {2, 17},  {17, 16},  {16, 17},  {59, 33},
                  {33, 59}, {2, 30},  {2, 31},  {2, 32},  {40, 62},  {40, 63},  {59, 64}};
    int cases = 0;
    for (int x_drop : {2077, 9000, 0}) {
        SProfileAligner al(kLength, 32, 352, 32, x_drop, 43 + x_drop);
        for (const auto& shape : shapes) {
            for (bool reverse : {false, true}) {
                // The consensus with every third residue the next letter, 1 to 27.
                std::vector<uint8_t> subject;
                for (int c = 0; c < shape.columns + 1; ++c)
                    subject.push_back(c % 3 ? al.consensus[c % kLength] : 1 + (c / 3) % 27);
                const int q = reverse ? shape.rows - 1 : kLength - 1 - shape.rows;
                const int s = reverse ? shape.columns - 1 : 0;
                const SPass want = al.Run(subject, q, s, reverse, false);
                const SPass got = al.Run(subject, q, s, reverse, true);
                const std::string what = std::to_string(shape.rows) + " rows, "
                                         + std::to_string(shape.columns) + " columns"
                                         + (reverse ? " backwards" : "") + ", x_drop "
                                         + std::to_string(x_drop);
                ASSERT_GE(got.score, 0) << what;
                EXPECT_EQ(got, want) << what;
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, 3 * 2 * int(sizeof shapes / sizeof shapes[0]));
}

// A row gap of 0 to 63 columns from the start pair, then the profile
// matched to its end with an X-drop that keeps the first column living:
// the best cell, and the cells that keep states past it in its block, at
// every phase of a block of 32.
TEST_P(ShortLaneXDrop, BestsAtEveryPhaseOfABlockGiveTheScalarPassesExtensions)
{
    enum { kLength = 45, kFrom = 10 };
    SProfileAligner al(kLength, 32, 352, 32, 12000, 67);
    std::vector<bool> phases(32);
    for (int skipped = 0; skipped < 64; ++skipped) {
        for (bool reverse : {false, true}) {
            const std::vector<uint8_t> flank = al.Random(skipped + 1);
            std::vector<uint8_t> subject(flank);
            if (reverse)
                subject.insert(subject.begin(), al.consensus.begin(),
                               al.consensus.end() - kFrom);
            else
                subject.insert(subject.end(), al.consensus.begin() + kFrom + 1,
                               al.consensus.end());
            const int q = reverse ? kLength - kFrom - 1 : kFrom;
            const int s = reverse ? int(subject.size()) - 2 : 0;
            const SPass want = al.Run(subject, q, s, reverse, false);
            const SPass got = al.Run(subject, q, s, reverse, true);
            const std::string what =
                std::to_string(skipped) + " skipped" + (reverse ? " backwards" : "");
            ASSERT_GE(got.score, 0) << what;
            EXPECT_EQ(got, want) << what;
            phases[want.b % 32] = true;
        }
    }
    EXPECT_EQ(std::count(phases.begin(), phases.end(), true), 32);
}

// Two rows no residue scores in, after a row whose row gap runs far past
// the best: the band's end falls back by more than a block of sixteen in
// them, and the columns it leaves still hold that row's cells.  Past the
// rows the subject goes on after an insertion as long as the row gap ran,
// which only a path that skipped the two rows could reach.
TEST_P(ShortLaneXDrop, BandsThatFallBackPastABlockGiveTheScalarPassesExtensions)
{
    enum { kLength = 120, kWall = 50 };
    SProfileAligner al(kLength, 32, 704, 32, 2077, 71);
    for (int r = kWall; r < kWall + 2; ++r)
        std::fill(al.Row(r), al.Row(r) + kTovinCompoAlphsize, -3000);
    int cases = 0;
    for (int inserted = 16; inserted < 48; ++inserted) {
        for (int lead = 0; lead < 4; ++lead) {
            std::vector<uint8_t> subject = al.Random(lead);
            subject.insert(subject.end(), al.consensus.begin(), al.consensus.begin() + kWall);
            for (uint8_t r : al.Random(inserted))
                subject.push_back(r);
            subject.insert(subject.end(), al.consensus.begin() + kWall + 2, al.consensus.end());
            const int q = 10, s = lead + 10;
            const SPass want = al.Run(subject, q, s, false, false);
            const SPass got = al.Run(subject, q, s, false, true);
            if (got.score < 0)
                continue;
            ++cases;
            EXPECT_EQ(got, want) << inserted << " inserted, " << lead << " ahead";
        }
    }
    EXPECT_GT(cases, 100);
}

// A profile whose rows are made only as the pass first asks for them (the
// rest hold scores that would change the extension): the lanes ask for
// every row they read, the rows past the best included.
TEST_P(ShortLaneXDrop, RowsMadeAsFirstAskedForGiveTheScalarPassesExtensions)
{
    enum { kLength = 400 };
    SProfileAligner al(kLength, 32, 352, 32, 2077, 53);
    std::vector<std::vector<int32_t>> made(kLength);
    std::vector<const int32_t*> source(kLength);
    for (int p = 0; p < kLength; ++p) {
        made[p].assign(al.Row(p), al.Row(p) + kTovinCompoAlphsize);
        source[p] = made[p].data();
    }
    int cases = 0, unmade = 0;
    for (int trial = 0; trial < 12; ++trial) {
        const int q = 100 + al.rng() % 200;
        const std::vector<uint8_t> subject = al.Subject(q > 60 ? q - 60 : 0, 20 + 3 * trial);
        const int s = std::min<int>(subject.size() - 1, 60 + al.rng() % 20);
        for (bool reverse : {false, true}) {
            const SPass want = al.Run(subject, q, s, reverse, false);
            if (al.Run(subject, q, s, reverse, true).score < 0)
                continue;  // past the lanes' range whatever the rows
            for (int p = 0; p < kLength; ++p)
                std::fill(al.Row(p), al.Row(p) + kTovinCompoAlphsize, -1000);
            Tovin_DeferredRows deferred{};
            Tovin_DeferredRowsCopy(&deferred, al.sbp->pssm->matrix->scores, source.data(),
                                   kLength);
            al.ga->deferred_rows = &deferred;
            const SPass got = al.Run(subject, q, s, reverse, true);
            al.ga->deferred_rows = nullptr;
            unmade += deferred.made_begin > 0 || deferred.made_end < kLength;
            for (int p = 0; p < kLength; ++p)
                std::copy(made[p].begin(), made[p].end(), al.Row(p));
            const std::string what =
                "trial " + std::to_string(trial) + (reverse ? " backwards" : "");
            ASSERT_GE(got.score, 0) << what;
            EXPECT_EQ(got, want) << what;
            ++cases;
        }
    }
    EXPECT_GT(cases, 16);
    EXPECT_GT(unmade, cases / 2);  // most passes leave rows unmade
}
