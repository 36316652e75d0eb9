// Every alignment the profile search reports on a small synthetic profile
// database, with its score, e-value and ends, pinned for composition-based
// statistics modes 0 and 1.  Work on the search's speed must leave them as
// they are; a change that mends a fault updates the table, and its note says
// which rows moved and why.  VORN_PRINT_PROFILE_RESULTS=1 prints the table
// of the current code in the form below.
#include "rps_world.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

SRpsWorldConfig SmallWorld()
{
    SRpsWorldConfig c;
    c.families = 60;
    c.members = 8;
    c.min_columns = 60;
    c.max_columns = 180;
    c.planted = 10;
    c.decoys = 4;
    c.seed = 424242;
    return c;
}

struct SPinned {
    int mode;
    SRpsHit hit;
};

// clang-format off
const SPinned kPinned[] = {
#include "profile_search_results.inc"
};
// clang-format on

/// The hits of both modes, in the order one search gives them, against the
/// table.
void s_ExpectPinned(const std::vector<SPinned>& got)
{
    const size_t pinned = sizeof kPinned / sizeof kPinned[0];
    ASSERT_EQ(got.size(), pinned);
    for (size_t i = 0; i < pinned; ++i) {
        const SRpsHit& a = got[i].hit;
        const SRpsHit& e = kPinned[i].hit;
        SCOPED_TRACE("row " + std::to_string(i) + ", mode " + std::to_string(kPinned[i].mode)
                     + ", query " + std::to_string(e.query) + ", profile "
                     + std::to_string(e.profile));
        EXPECT_EQ(got[i].mode, kPinned[i].mode);
        EXPECT_EQ(a.query, e.query);
        EXPECT_EQ(a.profile, e.profile);
        EXPECT_EQ(a.score, e.score);
        EXPECT_EQ(a.evalue, e.evalue);
        EXPECT_EQ(a.q_from, e.q_from);
        EXPECT_EQ(a.q_to, e.q_to);
        EXPECT_EQ(a.p_from, e.p_from);
        EXPECT_EQ(a.p_to, e.p_to);
    }
}

}  // namespace

TEST(ProfileSearchResults, EveryHitScoreAndEvalueAsPinned)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    const CRpsWorldDb db(w);
    const int nq = static_cast<int>(w.queries.size());
    std::vector<SPinned> got;
    for (int mode : {0, 1}) {
        const SRpsSearchRun run = RpsWorldSearch(w, db.Info(), 0, nq, mode);
        ASSERT_EQ(run.status, 0) << mode;
        for (const SRpsHit& h : run.hits)
            got.push_back({mode, h});
    }
    if (getenv("VORN_PRINT_PROFILE_RESULTS"))
        for (const SPinned& p : got)
            std::printf("{%d, {%d, %d, %d, %.17g, %d, %d, %d, %d}},\n", p.mode, p.hit.query,
                        p.hit.profile, p.hit.score, p.hit.evalue, p.hit.q_from, p.hit.q_to,
                        p.hit.p_from, p.hit.p_to);

    s_ExpectPinned(got);

    // The table is worth pinning only while it holds found families,
    // diverged ones among them, and weak hits of every kind.
    int found = 0, weak = 0, mode1 = 0;
    for (const SPinned& p : got) {
        found += w.planted[p.hit.query] == p.hit.profile && p.hit.evalue < 1e-3;
        weak += p.hit.evalue > 1e-3;
        mode1 += p.mode == 1;
    }
    EXPECT_GE(found, 10);
    EXPECT_GE(weak, 5);
    EXPECT_GE(mode1, 10);
}

// Searches on several threads at once, each laying out only its own buckets
// over one lookup table made once for the database (as the program keeps
// it for every batch), report exactly what one search of all queries does.
TEST(ProfileSearchResults, ThreadsSharingOneLookupTableGiveThePinnedHits)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    const CRpsWorldDb db(w);
    ASSERT_NE(db.Prepared(), nullptr);
    const int nq = static_cast<int>(w.queries.size());
    const int threads = 4;
    std::vector<SPinned> got;
    for (int mode : {0, 1}) {
        // Contiguous shares, so that their hits in thread order are in
        // the one search's order.
        std::vector<SRpsSearchRun> runs(threads);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                std::vector<int> share;
                for (int q = nq * t / threads; q < nq * (t + 1) / threads; ++q)
                    share.push_back(q);
                runs[t] = RpsWorldSearch(w, db.Info(), share, mode, nullptr, db.Prepared());
            });
        for (std::thread& th : pool)
            th.join();
        for (const SRpsSearchRun& run : runs) {
            ASSERT_EQ(run.status, 0) << mode;
            for (const SRpsHit& h : run.hits)
                got.push_back({mode, h});
        }
    }
    s_ExpectPinned(got);
}
