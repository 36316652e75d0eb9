// Interval tree of HSPs: containment, shared end points, mask level and
// redundancy counts, against a plain scan over the inserted HSPs.
#include <algo/tovin/core/tovin_itree.hpp>
#include <algo/tovin/core/tovin_hits.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

using namespace vorn;

namespace {

/// Query information of contexts given as (offset, length, frame).
struct SContexts {
    std::vector<TovinContextInfo> contexts;
    TovinQueryInfo                info;
    // Turns each triple into a zeroed context with just these fields set and marked valid, and
    // then points the query information at them.
    SContexts(std::initializer_list<std::array<int, 3>> list)
    {
        for (auto& c : list) {
            TovinContextInfo ctx;
            memset(&ctx, 0, sizeof ctx);
            ctx.query_offset = c[0];
            ctx.context_length = c[1];
            ctx.reading_frame = static_cast<int8_t>(c[2]);
            ctx.is_valid = true;
            contexts.push_back(ctx);
        }
        memset(&info, 0, sizeof info);
        // An index, not a count: three contexts give 2.
        info.last_context = static_cast<int32_t>(contexts.size()) - 1;
        // Taken after the last push_back, since a growing vector moves its elements. A copy of
        // this struct would still point into the first one's vector, so tests pass info by
        // address.
        info.context_array = contexts.data();
    }
};

// Builds the HSP by value with all other fields zero. Ranges are half open and relative to the
// context, so the same numbers in two contexts are different places on the joined query.
TovinHSP s_Hsp(int score, int q0, int q1, int s0, int s1, int context = 0, int s_frame = 0)
{
    TovinHSP h;
    memset(&h, 0, sizeof h);
    h.score = score;
    h.query.offset = q0;
    h.query.end = q1;
    h.subject.offset = s0;
    h.subject.end = s1;
    h.subject.frame = static_cast<int16_t>(s_frame);
    h.context = context;
    return h;
}

// Owns one tree over query and subject ranges that start at 0 and frees it at the end of the test.
struct STree {
    TovinIntervalTree* tree;
    STree(int q_end = 1000, int s_end = 1000) : tree(Tovin_IntervalTreeInit(0, q_end, 0, s_end)) {}
    ~STree() { Tovin_IntervalTreeFree(tree); }
};

}  // namespace

TEST(IntervalTree, SharedEndPointsKeepTheBetterHsp)
{
    SContexts q({{0, 1000, 0}});
    STree t;
    TovinHSP older = s_Hsp(100, 10, 50, 10, 50);
    ASSERT_EQ(TovinIntervalTreeAddHSP(&older, t.tree, &q.info, eTreeQueryAndSubject), 0);
    // The node count is the witness for the two refused HSPs below, which also return 0.
    const int32_t nodes = t.tree->node_count;

    // Same start pair and score: left out, tree unchanged.
    TovinHSP same_start = s_Hsp(100, 10, 50, 10, 50);
    EXPECT_EQ(TovinIntervalTreeAddHSP(&same_start, t.tree, &q.info, eTreeQueryAndSubject), 0);
    EXPECT_EQ(t.tree->node_count, nodes);
    // Same score but longer: still not better.
    TovinHSP longer = s_Hsp(100, 10, 60, 10, 60);
    EXPECT_EQ(TovinIntervalTreeAddHSP(&longer, t.tree, &q.info, eTreeQueryAndSubject), 0);
    EXPECT_EQ(t.tree->node_count, nodes);

    // Lies inside 10 to 50 with a lower score, so it is contained for as long as the first HSP is
    // in the tree.
    TovinHSP probe = s_Hsp(90, 12, 30, 12, 30);
    EXPECT_TRUE(TovinIntervalTreeContainsHSP(t.tree, &probe, &q.info, 0));

    // A better HSP sharing the end pair replaces the older one.
    TovinHSP better = s_Hsp(120, 20, 50, 20, 50);
    ASSERT_EQ(TovinIntervalTreeAddHSP(&better, t.tree, &q.info, eTreeQueryAndSubject), 0);
    // The new HSP starts at 20 and the probe at 12, so only the replaced HSP could have contained
    // it; this shows that it is gone.
    EXPECT_FALSE(TovinIntervalTreeContainsHSP(t.tree, &probe, &q.info, 0));
    TovinHSP inner = s_Hsp(110, 25, 45, 25, 45);
    EXPECT_TRUE(TovinIntervalTreeContainsHSP(t.tree, &inner, &q.info, 0));

    Tovin_IntervalTreeReset(t.tree);
    // A reset keeps the root with its full range and drops all else, so the HSP found above is no
    // longer there.
    EXPECT_EQ(t.tree->node_count, 1);
    EXPECT_EQ(t.tree->nodes[0].range_end, 1000);
    EXPECT_FALSE(TovinIntervalTreeContainsHSP(t.tree, &inner, &q.info, 0));
}

TEST(IntervalTree, ContainmentNeedsScoreStrandAndDiagonal)
{
    SContexts q({{0, 1000, 0}});
    STree t;
    // Lies on diagonal 0, so a probe's distance from it is simply subject minus query position.
    TovinHSP big = s_Hsp(100, 10, 100, 10, 100);
    ASSERT_EQ(TovinIntervalTreeAddHSP(&big, t.tree, &q.info, eTreeQueryAndSubject), 0);
    struct {
        TovinHSP probe;
        // The probe must be nearer than this to the stored HSP's diagonal at one end or the other.
        // For 20 to 40 against 26 to 46 both distances are 6, which is not below 6; moving either
        // subject end by one gives 5, and that is enough.
        int      separation;
        bool     contained;
    } cases[] = {
        {s_Hsp(100, 20, 40, 20, 40), 0, true},
        {s_Hsp(101, 20, 40, 20, 40), 0, false},     // scores higher
        {s_Hsp(50, 20, 40, 20, 40, 0, -1), 0, false},  // other subject strand
        {s_Hsp(50, 5, 40, 5, 40), 0, false},        // starts before
        {s_Hsp(50, 20, 40, 26, 46), 6, false},      // 6 diagonals off at both ends
        {s_Hsp(50, 20, 40, 25, 46), 6, true},       // 5 off at the start
        {s_Hsp(50, 20, 40, 26, 45), 6, true},       // 5 off at the end
        {s_Hsp(50, 20, 40, 26, 46), 0, true},       // separation 0: no diagonal test
    };
    for (auto& c : cases)
        EXPECT_EQ(TovinIntervalTreeContainsHSP(t.tree, &c.probe, &q.info, c.separation),
                  c.contained)
            << c.probe.query.offset << " " << c.probe.subject.offset << " " << c.separation;
}

TEST(IntervalTree, StrandsMeetOnlyInTheStrandBlindMaskTest)
{
    // A nucleotide query: plus strand at 0, minus strand at 101.
    SContexts q({{0, 100, 1}, {101, 100, -1}});
    STree plus_tree(300), blind_tree(300);
    // Both HSPs have the same numbers but lie in different contexts: on the joined query one
    // starts at 11 and the other at 101 + 11 = 112, so they never meet in this tree.
    TovinHSP plus = s_Hsp(80, 11, 51, 0, 40, 0);
    TovinHSP minus = s_Hsp(80, 11, 51, 0, 40, 1);
    ASSERT_EQ(TovinIntervalTreeAddHSP(&plus, plus_tree.tree, &q.info, eTreeQueryOnly), 0);
    EXPECT_FALSE(TovinIntervalTreeContainsHSP(plus_tree.tree, &minus, &q.info, 0));
    EXPECT_FALSE(TovinIntervalTreeMasksHSP(plus_tree.tree, &minus, &q.info, 0, 50));
    EXPECT_EQ(TovinIntervalTreeNumRedundant(plus_tree.tree, &minus, &q.info), 0);

    // Mirrored, the minus-strand range 50..90 is the plus-strand 11..51.
    TovinHSP minus_mirror = s_Hsp(80, 50, 90, 0, 40, 1);
    ASSERT_EQ(TovinIntervalTreeAddHSP(&minus_mirror, blind_tree.tree, &q.info,
                                      eTreeQueryStrandBlind),
              0);
    TovinHSP probe = s_Hsp(80, 11, 51, 0, 40, 0);
    EXPECT_TRUE(TovinIntervalTreeMasksHSP(blind_tree.tree, &probe, &q.info, 0, 100));
    // Full cover is 100 %, so a level of 101 cannot be reached.
    EXPECT_FALSE(TovinIntervalTreeMasksHSP(blind_tree.tree, &probe, &q.info, 0, 101));
    TovinHSP better_probe = s_Hsp(81, 11, 51, 0, 40, 0);
    // A stored HSP does not mask one that scores higher, even when it covers it in full.
    EXPECT_FALSE(TovinIntervalTreeMasksHSP(blind_tree.tree, &better_probe, &q.info, 0, 100));
    // Half covered.
    TovinHSP half = s_Hsp(10, 31, 71, 0, 40, 0);
    // The probe's 31 to 71 meets 11 to 51 in 20 of its 40 bases, exactly 50 %, so the limit itself
    // still masks.
    EXPECT_TRUE(TovinIntervalTreeMasksHSP(blind_tree.tree, &half, &q.info, 0, 50));
    EXPECT_FALSE(TovinIntervalTreeMasksHSP(blind_tree.tree, &half, &q.info, 0, 51));
}

// Many random HSPs on several queries: the tree's answers equal those of a
// plain scan over what was inserted, and the node array grows on the way.
TEST(IntervalTree, AnswersMatchAPlainScan)
{
    // Each context starts one position after the end of the one before: 0 + 400 + 1 = 401 and 401
    // + 300 + 1 = 702. The last ends at 702 + 500 = 1202, the query range of the tree.
    SContexts q({{0, 400, 0}, {401, 300, 0}, {702, 500, 0}});
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(99);
    for (ETreeIndexMode mode : {eTreeQueryOnly, eTreeQueryAndSubject}) {
        STree t(1202, 600);
        // A deque does not move its elements on push_back, so the addresses handed to the tree
        // stay valid while it grows.
        std::deque<TovinHSP> inserted;
        auto random_hsp = [&](int max_len) {
            int ctx = rng() % 3;
            int len = q.contexts[ctx].context_length;
            // The subject length differs from the query length by at most 3 and is at least 1. The
            // cast keeps the sum a signed int, which the subtraction and std::max both need.
            int ql = 1 + rng() % max_len, sl = std::max(1, ql + int(rng() % 7) - 3);
            // The divisors stay positive because the shortest context has 300 positions and the
            // longest HSP 150.
            int q0 = rng() % (len - ql), s0 = rng() % (600 - sl);
            return s_Hsp(10 + rng() % 200, q0, q0 + ql, s0, s0 + sl, ctx, 0);
        };
        // The tree keeps only one of two HSPs with a common start or end pair, which the scan does
        // not imitate, so such HSPs are left out beforehand.
        auto shares_end_point = [&](const TovinHSP& h) {
            for (const TovinHSP& o : inserted)
                if (o.context == h.context
                    && ((o.query.offset == h.query.offset && o.subject.offset == h.subject.offset)
                        || (o.query.end == h.query.end && o.subject.end == h.subject.end)))
                    return true;
            return false;
        };
        // Counts accepted HSPs, not attempts, since some are skipped.
        while (inserted.size() < 400) {
            TovinHSP h = random_hsp(150);
            if (shares_end_point(h))
                continue;
            inserted.push_back(h);
            // Passes the stored element, not the local h, which ends with this round of the loop.
            ASSERT_EQ(TovinIntervalTreeAddHSP(&inserted.back(), t.tree, &q.info, mode), 0);
        }
        EXPECT_GT(t.tree->node_capacity, 100);
        auto same_strand = [&](const TovinHSP& a, const TovinHSP& b) {
            return q.contexts[a.context].query_offset == q.contexts[b.context].query_offset;
        };
        for (int i = 0; i < 600; ++i) {
            // Probes are at most 60 long against 150 for the stored HSPs, so that containment has
            // a fair chance.
            TovinHSP p = random_hsp(60);
            bool contained = false, masked = false;
            int redundant = 0;
            for (const TovinHSP& h : inserted) {
                if (!same_strand(h, p))
                    continue;
                if (h.score >= p.score && h.query.offset <= p.query.offset
                    && h.query.end >= p.query.end && h.subject.offset <= p.subject.offset
                    && h.subject.end >= p.subject.end)
                    contained = true;
                // Negative when the ranges are apart: 20 to 40 against 50 to 70 gives 40 - 50 =
                // -10. The percentage is then negative too and never reaches 50.
                int covered = std::min(p.query.end, h.query.end)
                              - std::max(p.query.offset, h.query.offset);
                // One HSP has to cover the half by itself; parts covered by several are not added
                // up.
                if (h.score >= p.score && covered * 100 / (p.query.end - p.query.offset) >= 50)
                    masked = true;
                // Here the score must be strictly higher and the subject plays no part. Each match
                // adds 1.
                redundant += h.score > p.score && h.query.offset <= p.query.offset
                             && h.query.end >= p.query.end;
            }
            // No two inserted HSPs share an end point, so none was dropped.
            EXPECT_EQ(TovinIntervalTreeContainsHSP(t.tree, &p, &q.info, 0), contained) << i;
            // Masking and redundancy look at the query alone, so they are compared only for the
            // tree indexed by query.
            if (mode == eTreeQueryOnly) {
                EXPECT_EQ(TovinIntervalTreeMasksHSP(t.tree, &p, &q.info, 0, 50), masked) << i;
                EXPECT_EQ(TovinIntervalTreeNumRedundant(t.tree, &p, &q.info), redundant) << i;
            }
        }
    }
}

TEST(IntervalTree, HspsOutsideTheRangeStillFindAPlace)
{
    SContexts q({{0, 5000, 0}});
    // The tree spans 0 to 100, while each HSP below starts at 200 or later.
    STree t(100, 100);
    std::vector<TovinHSP> hsps;
    for (int i = 0; i < 50; ++i)
        hsps.push_back(s_Hsp(100 - i, 200 + i, 300 + i, 200 + i, 300 + i));
    // Added only once the vector is complete, because push_back could move the HSPs and leave the
    // tree with stale addresses.
    for (auto& h : hsps)
        ASSERT_EQ(TovinIntervalTreeAddHSP(&h, t.tree, &q.info, eTreeQueryAndSubject), 0);
    // All 50 HSPs score at least 51 and span 249 to 300, so each of them contains this probe.
    TovinHSP probe = s_Hsp(50, 260, 280, 260, 280);
    EXPECT_TRUE(TovinIntervalTreeContainsHSP(t.tree, &probe, &q.info, 0));
}

TEST(IntervalTree, RestartedTreeAnswersAsANewOne)
{
    SContexts q({{0, 400, 0}});
    std::mt19937 rng(7);
    // Common end points are not filtered out here: both trees get the same HSPs in the same order
    // and must treat them alike.
    auto random_hsp = [&](int max_len, int s_len) {
        int ql = 1 + rng() % max_len, sl = std::max(1, ql + int(rng() % 7) - 3);
        int q0 = rng() % (400 - ql), s0 = rng() % std::max(1, s_len - sl);
        return s_Hsp(10 + rng() % 200, q0, q0 + ql, s0, s0 + sl);
    };
    // A tree grown past its first nodes over one subject, then restarted for
    // a shorter one beside a tree made for it.
    STree used(401, 900);
    // Declared outside the loop so that the HSPs of the first subject stay alive for as long as
    // the tree may refer to them.
    std::deque<TovinHSP> before;
    for (int i = 0; i < 300; ++i) {
        before.push_back(random_hsp(150, 900));
        ASSERT_EQ(TovinIntervalTreeAddHSP(&before.back(), used.tree, &q.info, eTreeQueryAndSubject),
                  0);
    }
    ASSERT_GT(used.tree->node_capacity, 100);
    // The same tree comes back with the shorter subject range, so the owner's pointer stays valid.
    ASSERT_EQ(Tovin_IntervalTreeRestart(used.tree, 0, 401, 0, 300), used.tree);
    STree fresh(401, 300);
    std::deque<TovinHSP> after;
    for (int i = 0; i < 40; ++i) {
        after.push_back(random_hsp(100, 300));
        ASSERT_EQ(TovinIntervalTreeAddHSP(&after.back(), used.tree, &q.info, eTreeQueryAndSubject),
                  0);
        ASSERT_EQ(TovinIntervalTreeAddHSP(&after.back(), fresh.tree, &q.info, eTreeQueryAndSubject),
                  0);
    }
    // Equal counts show that no nodes of the first subject were left behind.
    EXPECT_EQ(used.tree->node_count, fresh.tree->node_count);
    for (int i = 0; i < 400; ++i) {
        TovinHSP p = random_hsp(60, 300);
        EXPECT_EQ(TovinIntervalTreeContainsHSP(used.tree, &p, &q.info, 0),
                  TovinIntervalTreeContainsHSP(fresh.tree, &p, &q.info, 0))
            << i;
    }
    // No tree to restart: a new one.
    TovinIntervalTree* made = Tovin_IntervalTreeRestart(nullptr, 0, 10, 0, 10);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->node_count, 1);
    // No STree owns this one, so it is freed by hand.
    Tovin_IntervalTreeFree(made);
}
