// Every alignment the profile search reports on a small synthetic profile
// database, with its score, e-value and ends, pinned for composition-based
// statistics modes 0 and 1.  Work on the search's speed must leave them as
// they are; a change that mends a fault updates the table, and its note says
// which rows moved and why.  VORN_PRINT_PROFILE_RESULTS=1 prints the table
// of the current code in the form below.
#include "rps_world.hpp"

#include <algo/tovin/core/tovin_redo_alignment.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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

void s_ExpectSameHit(const SRpsHit& a, const SRpsHit& e)
{
    EXPECT_EQ(a.query, e.query);
    EXPECT_EQ(a.profile, e.profile);
    EXPECT_EQ(a.score, e.score);
    EXPECT_EQ(a.evalue, e.evalue);
    EXPECT_EQ(a.q_from, e.q_from);
    EXPECT_EQ(a.q_to, e.q_to);
    EXPECT_EQ(a.p_from, e.p_from);
    EXPECT_EQ(a.p_to, e.p_to);
}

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
        s_ExpectSameHit(a, e);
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

// Threads taking pieces of the queries from a counter, longest first, with
// one store of start matrices, give back the pinned hits in query order;
// pieces of one query each and one piece of all stand for the extremes.
TEST(ProfileSearchResults, ThreadsTakingPiecesGiveThePinnedHits)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    const CRpsWorldDb db(w);
    const int nq = static_cast<int>(w.queries.size());
    for (size_t residues : {size_t(1), size_t(700), size_t(1) << 30}) {
        const std::vector<std::vector<int>> pieces = RpsWorldPieces(w, residues);
        SCOPED_TRACE(std::to_string(pieces.size()) + " pieces");
        std::vector<SPinned> got;
        for (int mode : {0, 1}) {
            std::unique_ptr<TovinRedoStartStore, decltype(&TovinRedoStartStoreFree)> store(
                TovinRedoStartStoreNew(size_t(1) << 30), TovinRedoStartStoreFree);
            TovinRPSInfo info = *db.Info();
            info.start_store = store.get();
            std::vector<SRpsSearchRun> threads;
            const SRpsSearchRun run =
                RpsWorldSearchPieces(w, &info, pieces, 4, mode, db.Prepared(), &threads);
            ASSERT_EQ(run.status, 0) << mode;
            ASSERT_EQ(threads.size(), 4u);
            int64_t residues_searched = 0;
            for (const SRpsSearchRun& t : threads)
                residues_searched += t.residues;
            int64_t all_residues = 0;
            for (int q = 0; q < nq; ++q)
                all_residues += static_cast<int64_t>(w.queries[q].size());
            EXPECT_EQ(residues_searched, all_residues);
            for (const SRpsHit& h : run.hits)
                got.push_back({mode, h});
        }
        s_ExpectPinned(got);
    }
}

namespace {

using TStore = std::unique_ptr<TovinRedoStartStore, decltype(&TovinRedoStartStoreFree)>;

std::vector<SRpsHit> s_Hits(const SRpsWorld& w, const TovinRPSInfo* info, int first, int last)
{
    const SRpsSearchRun run = RpsWorldSearch(w, info, first, last, 1);
    EXPECT_EQ(run.status, 0);
    return run.hits;
}

void s_ExpectSameHits(const std::vector<SRpsHit>& a, const std::vector<SRpsHit>& e)
{
    ASSERT_EQ(a.size(), e.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i));
        s_ExpectSameHit(a[i], e[i]);
    }
}

// Start matrices kept across batches: each batch, whichever made the
// matrices it finds, reports what it reports alone; a store too small for
// every profile keeps some and makes the rest, and one whose share for
// profiles made once is full keeps a profile's only when it is made again.
void s_ExpectStoreKeepsTheHitsOfEveryBatch(const SRpsWorld& w)
{
    const CRpsWorldDb db(w);
    const int nq = static_cast<int>(w.queries.size());
    const int half = nq / 2;
    const std::vector<std::pair<int, int>> batches = {{0, half}, {half, nq}, {0, nq}, {0, half}};
    std::vector<std::vector<SRpsHit>> alone;
    for (const auto& b : batches)
        alone.push_back(s_Hits(w, db.Info(), b.first, b.second));

    for (size_t bytes : {size_t(0), size_t(64) << 10, size_t(1) << 20, size_t(1) << 30}) {
        SCOPED_TRACE("store of " + std::to_string(bytes) + " bytes");
        TStore store(TovinRedoStartStoreNew(bytes), TovinRedoStartStoreFree);
        ASSERT_TRUE(store);
        TovinRPSInfo info = *db.Info();
        info.start_store = store.get();
        for (size_t i = 0; i < batches.size(); ++i) {
            SCOPED_TRACE("batch " + std::to_string(i));
            s_ExpectSameHits(s_Hits(w, &info, batches[i].first, batches[i].second), alone[i]);
        }
    }
}

}  // namespace

TEST(ProfileSearchResults, StartStoreKeepsTheHitsOfEveryBatch)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    s_ExpectStoreKeepsTheHitsOfEveryBatch(w);
}

// Rows whose start ratios are partly or wholly the matrix's: a residue
// outside the standard ones in the profile's sequence, a frequency of
// zero, a position without frequencies.  The store keeps of a row only
// the cells its frequencies can give.
TEST(ProfileSearchResults, StartStoreKeepsRowsOfTheMatrixRatios)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    const uint8_t kX = 21, kA = 1, kC = 3;
    for (size_t f = 0; f < w.representatives.size(); ++f) {
        std::vector<uint8_t>& residues = w.representatives[f];
        std::vector<std::vector<double>>& freqs = w.fx.target_freqs[f];
        for (size_t p = 0; p < residues.size() && p < freqs.size(); p += 7) {
            std::vector<double>& row = freqs[p];
            switch (p / 7 % 3) {
            case 0:
                residues[p] = kX;
                break;
            case 1:
                row[kC] += row[kA];
                row[kA] = 0.0;
                break;
            default:
                std::fill(row.begin(), row.end(), 0.0);
            }
        }
    }
    s_ExpectStoreKeepsTheHitsOfEveryBatch(w);
}

// A query's hits do not hang on the queries that share its batch: the
// first query of a batch once gave its ungapped statistics to the start
// matrices of every pair in it.
TEST(ProfileSearchResults, QueryHitsTheSameInAnyBatch)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    const CRpsWorldDb db(w);
    const int nq = static_cast<int>(w.queries.size());
    const std::vector<SRpsHit> all = s_Hits(w, db.Info(), 0, nq);
    for (int first = 1; first < nq; first += 3) {
        SCOPED_TRACE("batch from query " + std::to_string(first));
        std::vector<SRpsHit> tail;
        for (const SRpsHit& h : all)
            if (h.query >= first)
                tail.push_back(h);
        s_ExpectSameHits(s_Hits(w, db.Info(), first, nq), tail);
    }
}

// Searches in threads of their own share one store.
TEST(ProfileSearchResults, StartStoreSharedBySearchesAtOnce)
{
    SRpsWorld w;
    w.config = SmallWorld();
    BuildRpsWorld(w);
    const CRpsWorldDb db(w);
    const int nq = static_cast<int>(w.queries.size());
    const std::vector<SRpsHit> alone = s_Hits(w, db.Info(), 0, nq);

    TStore store(TovinRedoStartStoreNew(size_t(1) << 30), TovinRedoStartStoreFree);
    ASSERT_TRUE(store);
    TovinRPSInfo info = *db.Info();
    info.start_store = store.get();
    std::vector<std::vector<SRpsHit>> got(4);
    std::vector<std::thread> threads;
    for (auto& hits : got)
        threads.emplace_back([&] { hits = s_Hits(w, &info, 0, nq); });
    for (std::thread& t : threads)
        t.join();
    for (const auto& hits : got)
        s_ExpectSameHits(hits, alone);
}
