// The best-hit and culling filters, as stream writers and as pipes over a
// finished result set.
#include <algo/tovin/core/tovin_hspfilter.hpp>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

using namespace vorn;

namespace {

// One HSP in table form. The stretch is used for both sides of the HSP, and oid matters only when
// s_List wraps it in a list, since s_Hsp ignores that field. Offsets count within the HSP's own
// context, so a minus-strand entry is written in minus-strand coordinates.
struct SHspSpec {
    int oid;
    int context;
    int q_off, q_end;
    int score;
    double evalue;
};

TovinHSP* s_Hsp(const SHspSpec& h)
{
    TovinHSP* hsp = nullptr;
    // Query and subject get the same range and the same start point, so the HSP lies on the main
    // diagonal. A filter that compares the subject side therefore sees the same numbers as one
    // that compares the query side; a test that must tell the sides apart has to build its HSPs
    // itself.
    Tovin_HSPInit(h.q_off, h.q_end, h.q_off, h.q_end, h.q_off, h.q_off, h.context, 0, 0, h.score,
                  nullptr, &hsp);
    // The e-value is not among the arguments of the init call, so it has to be set afterwards.
    hsp->evalue = h.evalue;
    return hsp;
}

// A list holding just this one HSP. The query index is not set here; tests with several user
// queries assign it on the returned list before handing it on.
TovinHSPList* s_List(const SHspSpec& h)
{
    TovinHSPList* list = Tovin_HSPListNew(0);
    list->oid = h.oid;
    Tovin_HSPListSaveHSP(list, s_Hsp(h));
    return list;
}

/// A query information of one query of the program, every context `length`
/// long; frames as the program gives them.
struct SQuery {
    TovinQueryInfo* info;
    SQuery(ETovinProgramType program, int length) : info(TovinQueryInfoNew(program, 1))
    {
        // last_context is inclusive. Giving each context the same length makes strand mirroring
        // easy to follow: with length 300, the minus-strand stretch 10..100 covers 200..290 of the
        // plus strand.
        for (int c = 0; c <= info->last_context; ++c)
            info->context_array[c].context_length = length;
    }
    ~SQuery() { TovinQueryInfoFree(info); }
};

// The oid is part of the tuple so that two HSPs with equal stretch and score stay distinct in a
// set. The context is left out, so a comparison of hits says nothing about strand or frame.
typedef std::tuple<int, int, int> THit;  // oid, query offset, score

/// Writes one list per HSP through a stream with the writer, closes it and
/// reads back what is left.
std::set<THit> s_ThroughStream(ETovinProgramType program, TovinHSPWriterInfo* info,
                               TovinQueryInfo* query_info, const std::vector<SHspSpec>& hsps)
{
    // The writer is handed to the stream below and is not released separately here; the function
    // frees only the stream. The query information stays with the caller, whose SQuery outlives
    // this call.
    TovinHSPWriter* writer = TovinHSPWriterNew(&info, query_info, nullptr);
    EXPECT_NE(writer, nullptr);
    TovinExtensionOptions ext{};
    TovinHSPStream* stream = TovinHSPStreamNew(program, &ext, false, 1, writer);
    for (const SHspSpec& h : hsps) {
        TovinHSPList* list = s_List(h);
        EXPECT_EQ(TovinHSPStreamWrite(stream, &list), 0);
    }
    // Closing comes after the last write and before the first read, so the loop below sees what
    // the writer kept after the whole input, not a partial state.
    TovinHSPStreamClose(stream);
    std::set<THit> out;
    TovinHSPList* list = nullptr;
    // Reading ends at the first status other than success. Each list read belongs to this loop,
    // which frees it after copying out its hits; collecting them in a set makes the order of the
    // lists irrelevant.
    while (TovinHSPStreamRead(stream, &list) == kTovinHSPStreamSuccess) {
        for (int i = 0; i < list->hsp_count; ++i)
            out.insert(THit{list->oid, list->hsps[i]->query.offset, list->hsps[i]->score});
        Tovin_HSPListFree(list);
    }
    TovinHSPStreamFree(stream);
    return out;
}

// The default hit-list size of 100 is far above the number of subjects in the table cases, so an
// HSP missing from the result was removed by the filter and not by the size cap.
TovinHitSavingOptions s_HitOptions(ETovinProgramType program, int hitlist = 100)
{
    TovinHitSavingOptions hit{};
    hit.hitlist_size = hitlist;
    hit.program_number = program;
    return hit;
}

// Runs the HSPs, in the given order, through a best-hit writer over a single query whose contexts
// all have the given length. Order matters, because a later HSP may be dropped on arrival or may
// remove one already held.
std::set<THit> s_BestHit(ETovinProgramType program, int length, double overhang,
                         double edge, const std::vector<SHspSpec>& hsps)
{
    SQuery q(program, length);
    TovinHitSavingOptions hit = s_HitOptions(program);
    TovinHSPBestHitOptions opts{overhang, edge};
    return s_ThroughStream(program,
                           TovinHSPBestHitInfoNew(TovinHSPBestHitParamsNew(&hit, &opts, 0, true)),
                           q.info, hsps);
}

// The culling counterpart of s_BestHit: the same route through a stream, with limit in place of
// overhang and edge.
std::set<THit> s_Culling(ETovinProgramType program, int length, int limit,
                         const std::vector<SHspSpec>& hsps)
{
    SQuery q(program, length);
    TovinHitSavingOptions hit = s_HitOptions(program);
    TovinHSPCullingOptions opts{limit};
    return s_ThroughStream(program,
                           TovinHSPCullingInfoNew(TovinHSPCullingParamsNew(&hit, &opts, 0, true)),
                           q.info, hsps);
}

// Builds the expected set from indexes into the input table, so a case names its survivors by
// position. Offsets are taken over unchanged, which means survivors must come back in their own
// context's coordinates.
std::set<THit> s_Kept(const std::vector<SHspSpec>& hsps, std::vector<int> indexes)
{
    std::set<THit> out;
    for (int i : indexes)
        out.insert(THit{hsps[i].oid, hsps[i].q_off, hsps[i].score});
    return out;
}

}  // namespace

TEST(BestHitFilter, OutdoneHspsAreDroppedOrRemoved)
{
    // In the first case 105..195 lies inside 100..200 and scores 80 / 90 = 0.89 per position
    // against 1.0, a difference just over the 0.1 edge, with a worse e-value. The second case
    // changes only the e-value to 1e-12, better than 1e-10, and that alone saves the HSP. In the
    // strand case 10..100 of context 1 becomes 200..290 on the plus strand, inside 195..295;
    // compared unmirrored, the two would not overlap at all.
    const struct {
        const char* what;
        ETovinProgramType program;
        double edge;
        std::vector<SHspSpec> hsps;
        // Indexes into hsps of the entries that must survive.
        std::vector<int> kept;
    } cases[] = {
        {"worse later HSP dropped", eProgTovinp, 0.1,
         {{1, 0, 100, 200, 100, 1e-10}, {2, 0, 105, 195, 80, 1e-5}}, {0}},
        {"better e-value kept", eProgTovinp, 0.1,
         {{1, 0, 100, 200, 100, 1e-10}, {2, 0, 105, 195, 80, 1e-12}}, {0, 1}},
        {"weak earlier node removed", eProgTovinp, 0.1,
         {{1, 0, 110, 190, 20, 1e-3}, {2, 0, 100, 200, 100, 1e-10}}, {1}},
        {"minus strand compared on the plus strand", eProgTovinn, 0.1,
         {{1, 0, 195, 295, 100, 1e-10}, {2, 1, 10, 100, 80, 1e-5}}, {0}},
        {"equal score per position survives a zero edge", eProgTovinp, 0.0,
         {{1, 0, 100, 200, 100, 1e-10}, {2, 0, 100, 200, 100, 1e-10}}, {0, 1}},
        {"disjoint stretches both kept", eProgTovinp, 0.1,
         {{1, 0, 0, 100, 100, 1e-10}, {2, 0, 150, 250, 10, 1e-1}}, {0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s_BestHit(c.program, 300, 0.1, c.edge, c.hsps), s_Kept(c.hsps, c.kept))
            << c.what;
}

TEST(BestHitFilter, CompactionDropsTheWidening)
{
    // Hit-list size 10 keeps 20 subjects in the gapped preliminary stage, so
    // the 41st node compacts the query; afterwards nodes have plain ranges.
    SQuery q(eProgTovinp, 5000);
    // The small hit-list size keeps the node limit low enough to reach with a few dozen HSPs.
    TovinHitSavingOptions hit = s_HitOptions(eProgTovinp, 10);
    TovinHSPBestHitOptions opts{0.1, 0.1};
    TovinHSPWriterInfo* info =
        TovinHSPBestHitInfoNew(TovinHSPBestHitParamsNew(&hit, &opts, 0, true));
    TovinHSPWriter* w = TovinHSPWriterNew(&info, q.info, nullptr);
    TovinHSPResults* results = Tovin_HSPResultsNew(1);
    ASSERT_EQ(w->init(w->state, results), 0);
    // The cast holds only because the writer was made from best-hit info; it opens the node list
    // and its counters to the checks below.
    auto* d = static_cast<TovinHSPBestHitData*>(w->state);
    EXPECT_EQ(d->max_hsps[0], 40);
    // The stretches are 50 long and start 100 apart, so even widened by 5 at each end (-5..55,
    // 95..155) they never meet. No HSP outdoes another, and the node count grows by one with each
    // run.
    for (int i = 0; i < 41; ++i) {
        ASSERT_EQ(w->run(w->state, s_List({i, 0, 100 * i, 100 * i + 50, 60, 1e-5})), 0);
        // The 40th node just fills the limit of 40, so this is the last moment at which the
        // widened range can still be seen.
        if (i == 39) {
            EXPECT_EQ(d->best_list[0]->begin, -5);  // widened by 50 * 0.1
        }
    }
    EXPECT_EQ(d->num_hsps[0], 41);
    // The new limit is twice the number of nodes held: 2 * 41 = 82. Compaction removed nothing
    // here, so all 41 still count.
    EXPECT_EQ(d->max_hsps[0], 82);
    // Every node must have its plain range again, including the 41st, whose arrival set off the
    // compaction.
    for (const TovinBestHitNode* n = d->best_list[0]; n; n = n->next)
        EXPECT_EQ(n->end - n->begin, n->len);
    ASSERT_EQ(w->final(w->state, results), 0);
    ASSERT_NE(results->hit_lists[0], nullptr);
    EXPECT_EQ(results->hit_lists[0]->list_count, 20);  // bounded by the hit-list cap
    w->destroy(w);
    Tovin_HSPResultsFree(results);
}

// The cases turn on midpoints. Under limit 2 the third HSP, 40..180, contains the midpoints 50 and
// 170 of the two stronger ones, so it has two dominators and goes. The fourth, 0..100, shares its
// midpoint with the first only, and one dominator is not enough. In the midpoint case 0..100 and
// 90..300 overlap, but their midpoints 50 and 195 each lie outside the other, so even a score of 1
// against 1000 survives.
TEST(CullingFilter, MeritsAndDomination)
{
    const struct {
        const char* what;
        ETovinProgramType program;
        int limit;
        std::vector<SHspSpec> hsps;
        std::vector<int> kept;
    } cases[] = {
        {"dominated newcomer dropped", eProgTovinp, 1,
         {{1, 0, 10, 110, 200, 1e-10}, {2, 0, 20, 100, 50, 1e-3}}, {0}},
        {"of two equal HSPs the first stays", eProgTovinp, 1,
         {{1, 0, 10, 110, 200, 1e-10}, {2, 0, 10, 110, 200, 1e-10}}, {0}},
        {"a later better HSP removes the held one", eProgTovinp, 1,
         {{1, 0, 20, 100, 50, 1e-3}, {2, 0, 10, 110, 200, 1e-10}}, {1}},
        {"limit 2: dominated by both dropped, by one kept", eProgTovinp, 2,
         {{1, 0, 0, 100, 100, 1e-9},
          {2, 0, 120, 220, 100, 1e-9},
          {3, 0, 40, 180, 10, 1e-1},
          {4, 0, 0, 100, 50, 1e-4}},
         {0, 1, 3}},
        {"midpoints outside each other never dominate", eProgTovinp, 1,
         {{1, 0, 0, 100, 1000, 1e-50}, {2, 0, 90, 300, 1, 1.0}}, {0, 1}},
        {"minus strand culled on the plus strand", eProgTovinn, 1,
         {{1, 0, 195, 295, 200, 1e-10}, {2, 1, 10, 100, 50, 1e-3}}, {0}},
        {"other contexts of a translated query are separate", eProgTovinx, 1,
         {{1, 0, 10, 110, 200, 1e-10}, {2, 1, 20, 100, 50, 1e-3}}, {0, 1}},
    };
    // With every context 300 long, the nucleotide case mirrors 10..100 to 200..290, under the
    // stronger 195..295. The translated case has nested stretches as well, but in contexts 0 and
    // 1, which are not compared with each other.
    for (const auto& c : cases)
        EXPECT_EQ(s_Culling(c.program, 300, c.limit, c.hsps), s_Kept(c.hsps, c.kept)) << c.what;
}

TEST(CullingFilter, CrowdedLeafIsSplit)
{
    SQuery q(eProgTovinp, 300);
    TovinHitSavingOptions hit = s_HitOptions(eProgTovinp);
    TovinHSPCullingOptions opts{5};
    TovinHSPWriterInfo* info =
        TovinHSPCullingInfoNew(TovinHSPCullingParamsNew(&hit, &opts, 0, true));
    TovinHSPWriter* w = TovinHSPWriterNew(&info, q.info, nullptr);
    TovinHSPResults* results = Tovin_HSPResultsNew(1);
    ASSERT_EQ(w->init(w->state, results), 0);
    auto* d = static_cast<TovinHSPCullingData*>(w->state);
    // Ten short HSPs left of the middle (150), ten right of it, one across.
    std::vector<SHspSpec> hsps;
    // Left and right HSPs alternate, so both halves fill evenly. None of the stretches overlap, so
    // culling removes nothing and the counts below show only how the tree places its nodes.
    for (int i = 0; i < 10; ++i) {
        hsps.push_back({i, 0, 10 * i, 10 * i + 5, 20, 1e-3});
        hsps.push_back({100 + i, 0, 160 + 10 * i, 165 + 10 * i, 20, 1e-3});
    }
    hsps.push_back({200, 0, 145, 155, 20, 1e-3});
    // The last entry, the one across the middle, is held back so that it meets a tree that is
    // already split.
    for (size_t i = 0; i + 1 < hsps.size(); ++i) {
        ASSERT_EQ(w->run(w->state, s_List(hsps[i])), 0);
        // The root stays a leaf through the 19th HSP (i = 18) and has children once the 20th (i =
        // 19) is in.
        EXPECT_EQ(d->trees[0]->left == nullptr, i < 19) << i;
    }
    ASSERT_EQ(w->run(w->state, s_List(hsps.back())), 0);
    const TovinCullingTreeNode* root = d->trees[0];
    ASSERT_NE(root->right, nullptr);
    auto count = [](const TovinCullingNode* n) {
        int k = 0;
        for (; n; n = n->next)
            ++k;
        return k;
    };
    EXPECT_EQ(count(root->left->hsps), 10);
    EXPECT_EQ(count(root->right->hsps), 10);
    // 145..155 spans the middle at 150 and fits in neither half, so it stays at the root.
    EXPECT_EQ(count(root->hsps), 1);
    ASSERT_EQ(w->final(w->state, results), 0);
    ASSERT_NE(results->hit_lists[0], nullptr);
    // 10 + 10 + 1 HSPs, each with its own oid, give 21 lists: the split and the final walk over
    // the tree lose none.
    EXPECT_EQ(results->hit_lists[0]->list_count, 21);
    w->destroy(w);
    Tovin_HSPResultsFree(results);
}

TEST(HspFilterPipes, FilterAFinishedResultSet)
{
    // The same dominated pair, filed into a result set, goes through each
    // pipe; only the strong HSP is left.
    for (int filter = 0; filter < 2; ++filter) {
        SQuery q(eProgTovinp, 300);
        TovinHitSavingOptions hit = s_HitOptions(eProgTovinp);
        TovinHSPBestHitOptions best{0.1, 0.1};
        TovinHSPCullingOptions cull{1};
        // Either filter sits behind the same pipe interface, so the rest of the loop does not
        // depend on which one was made.
        TovinHSPPipeInfo* info =
            filter == 0
                ? TovinHSPBestHitPipeInfoNew(TovinHSPBestHitParamsNew(&hit, &best, 0, true))
                : TovinHSPCullingPipeInfoNew(TovinHSPCullingParamsNew(&hit, &cull, 0, true));
        TovinHSPPipe* pipe = TovinHSPPipeNew(&info, q.info);
        ASSERT_NE(pipe, nullptr);
        TovinHSPResults* results = Tovin_HSPResultsNew(1);
        ASSERT_EQ(Tovin_HSPResultsInsertHSPList(results, s_List({1, 0, 100, 200, 100, 1e-10}),
                                                100), 0);
        ASSERT_EQ(Tovin_HSPResultsInsertHSPList(results, s_List({2, 0, 105, 195, 50, 1e-5}),
                                                100), 0);
        // A pipe works on the finished result set in place with a single run call, unlike a
        // writer, which needs init, one run per list and then final.
        EXPECT_EQ(pipe->run(pipe->state, results), 0);
        pipe->destroy(pipe);
        ASSERT_NE(results->hit_lists[0], nullptr) << filter;
        // The count must be 1, so the list that lost its only HSP has to leave the hit list too,
        // not stay behind empty.
        ASSERT_EQ(results->hit_lists[0]->list_count, 1) << filter;
        EXPECT_EQ(results->hit_lists[0]->lists[0]->oid, 1) << filter;
        Tovin_HSPResultsFree(results);
    }
}

TEST(BestHitFilter, ProfileRunFilesByProfile)
{
    // In the profile search a list holds one user query's HSPs against
    // several profiles (their contexts).  Without overhang an HSP sharing
    // the begin of a better one is not outdone by it there (the general run
    // would drop it); each HSP ends up in its profile's list.
    const struct {
        ETovinProgramType program;
        size_t kept;
    } cases[] = {{eProgRpsTovin, 2}, {eProgTovinp, 1}};
    for (const auto& c : cases) {
        SQuery q(c.program, 300);
        TovinHitSavingOptions hit = s_HitOptions(c.program);
        TovinHSPBestHitOptions opts{0.0, 0.1};
        TovinHSPWriterInfo* info =
            TovinHSPBestHitInfoNew(TovinHSPBestHitParamsNew(&hit, &opts, 0, true));
        TovinHSPWriter* w = TovinHSPWriterNew(&info, q.info, nullptr);
        TovinHSPResults* results = Tovin_HSPResultsNew(1);
        ASSERT_EQ(w->init(w->state, results), 0);
        TovinHSPList* list = Tovin_HSPListNew(0);
        list->oid = 7;
        // In the profile program the two HSPs get contexts 3 and 5, which name two profiles; in
        // the general program both share context 0 and so compete as hits of one query.
        const int context = c.program == eProgRpsTovin ? 3 : 0;
        Tovin_HSPListSaveHSP(list, s_Hsp({0, context, 100, 200, 100, 1e-10}));
        // It begins at 100 like the stronger HSP, ends inside it, and scores 70 / 90 = 0.78 per
        // position against 1.0. Only the shared begin can save it.
        Tovin_HSPListSaveHSP(list, s_Hsp({0, c.program == eProgRpsTovin ? 5 : 0, 100, 190, 70,
                                          1e-5}));
        ASSERT_EQ(w->run(w->state, list), 0);
        ASSERT_EQ(w->final(w->state, results), 0);
        const TovinHitList* hl = results->hit_lists[0];
        ASSERT_NE(hl, nullptr);
        std::set<int> oids;
        size_t hsps = 0;
        for (int i = 0; i < hl->list_count; ++i) {
            oids.insert(hl->lists[i]->oid);
            // The inner loop also advances the total, so hsps counts the survivors over all lists.
            // Their contexts must be 0 in both programs, the profile number having moved to the
            // oid of the list.
            for (int k = 0; k < hl->lists[i]->hsp_count; ++k, ++hsps)
                EXPECT_EQ(hl->lists[i]->hsps[k]->context, 0);
        }
        EXPECT_EQ(hsps, c.kept) << c.program;
        // The profile run replaces the list's oid 7 with the profile numbers 3 and 5, while the
        // general run keeps it.
        const std::set<int> expected_oids =
            c.program == eProgRpsTovin ? std::set<int>{3, 5} : std::set<int>{7};
        EXPECT_EQ(oids, expected_oids);
        w->destroy(w);
        Tovin_HSPResultsFree(results);
    }
}

TEST(BestHitFilter, ProfilePipeFiltersEachUserQueryApart)
{
    // After the profile traceback a result set holds a hit list per user
    // query, and the HSPs' contexts no longer name the query (here all 0).
    // A weaker HSP of the second query under a strong one of the first
    // stays, as does a dominated pair inside one query's list.
    SQuery profiles(eProgRpsTovin, 300);
    TovinHitSavingOptions hit = s_HitOptions(eProgRpsTovin);
    TovinHSPBestHitOptions best{0.1, 0.1};
    TovinHSPPipeInfo* info =
        TovinHSPBestHitPipeInfoNew(TovinHSPBestHitParamsNew(&hit, &best, 0, true));
    TovinHSPPipe* pipe = TovinHSPPipeNew(&info, profiles.info);
    ASSERT_NE(pipe, nullptr);
    // There is one hit list per user query, three here, although the query information was built
    // for a single query.
    TovinHSPResults* results = Tovin_HSPResultsNew(3);
    const struct {
        int query;
        SHspSpec hsp;
    } filed[] = {{0, {1, 0, 100, 200, 100, 1e-10}},
                 {1, {2, 0, 105, 195, 50, 1e-5}},
                 {2, {3, 0, 100, 200, 100, 1e-10}},
                 {2, {4, 0, 105, 195, 50, 1e-5}}};
    for (const auto& f : filed) {
        TovinHSPList* list = s_List(f.hsp);
        // The query index decides which hit list receives the list. It must be set before the
        // insertion, since the contexts are all 0 and cannot tell the queries apart.
        list->query_index = f.query;
        ASSERT_EQ(Tovin_HSPResultsInsertHSPList(results, list, 100), 0);
    }
    EXPECT_EQ(pipe->run(pipe->state, results), 0);
    pipe->destroy(pipe);
    // Query 1 keeps oid 2, although 105..195 lies under the stronger 100..200 of query 0. Query 2
    // holds the same kind of pair in its own list and is left with oid 3 alone.
    const std::vector<int> expected_oids[] = {{1}, {2}, {3}};
    for (int q = 0; q < 3; ++q) {
        const TovinHitList* hl = results->hit_lists[q];
        ASSERT_NE(hl, nullptr) << q;
        std::vector<int> oids;
        for (int i = 0; i < hl->list_count; ++i)
            oids.push_back(hl->lists[i]->oid);
        EXPECT_EQ(oids, expected_oids[q]) << q;
    }
    Tovin_HSPResultsFree(results);
}

TEST(BestHitFilter, ProfileRunLeavesTheUserQuerysOwnContext)
{
    // The traceback takes each user query on its own, as a query of one
    // context: a later query's HSPs come out with context 0, in its hit list.
    SQuery profiles(eProgRpsTovin, 300);
    TovinHitSavingOptions hit = s_HitOptions(eProgRpsTovin);
    TovinHSPBestHitOptions opts{0.0, 0.1};
    TovinHSPWriterInfo* info =
        TovinHSPBestHitInfoNew(TovinHSPBestHitParamsNew(&hit, &opts, 0, true));
    TovinHSPWriter* w = TovinHSPWriterNew(&info, profiles.info, nullptr);
    TovinHSPResults* results = Tovin_HSPResultsNew(3);
    ASSERT_EQ(w->init(w->state, results), 0);
    TovinHSPList* list = Tovin_HSPListNew(0);
    // The last of the three queries is used, so that filing by anything but the list's query index
    // would show up in hit list 0 or 1.
    list->query_index = 2;
    Tovin_HSPListSaveHSP(list, s_Hsp({0, 4, 100, 200, 100, 1e-10}));
    ASSERT_EQ(w->run(w->state, list), 0);
    ASSERT_EQ(w->final(w->state, results), 0);
    EXPECT_EQ(results->hit_lists[0], nullptr);
    EXPECT_EQ(results->hit_lists[1], nullptr);
    const TovinHitList* hl = results->hit_lists[2];
    ASSERT_NE(hl, nullptr);
    ASSERT_EQ(hl->list_count, 1);
    // The oid comes from the HSP's context 4, as no oid was set on the incoming list.
    EXPECT_EQ(hl->lists[0]->oid, 4);
    EXPECT_EQ(hl->lists[0]->query_index, 2);
    ASSERT_EQ(hl->lists[0]->hsp_count, 1);
    EXPECT_EQ(hl->lists[0]->hsps[0]->context, 0);
    w->destroy(w);
    Tovin_HSPResultsFree(results);
}

namespace {

/// Two user queries of a profile search, 150 and 300 residues, culled with
/// limit 1.
struct SProfileQueries {
    // Owned by this struct and freed in its destructor. The tests declare the struct before the
    // writer or pipe and destroy those first, so the query information is there for as long as
    // they run.
    TovinQueryInfo*        info = TovinQueryInfoNew(eProgRpsTovin, 2);
    TovinHitSavingOptions  hit = s_HitOptions(eProgRpsTovin);
    TovinHSPCullingOptions opts{1};
    SProfileQueries()
    {
        info->context_array[0].context_length = 150;
        info->context_array[1].context_length = 300;
    }
    ~SProfileQueries() { TovinQueryInfoFree(info); }
    TovinHSPCullingParams* Params() { return TovinHSPCullingParamsNew(&hit, &opts, 0, true); }
};

}  // namespace

TEST(CullingFilter, ProfileRunCullsOverTheUserQuery)
{
    // In the profile search the profile is the query side of an HSP and its
    // context names the profile; culling compares the stretches of the user
    // query (the subject side) and files each HSP under its profile.
    SProfileQueries p;
    TovinHSPWriterInfo* winfo = TovinHSPCullingInfoNew(p.Params());
    TovinHSPWriter* w = TovinHSPWriterNew(&winfo, p.info, nullptr);
    ASSERT_NE(w, nullptr);
    TovinHSPResults* results = Tovin_HSPResultsNew(2);
    ASSERT_EQ(w->init(w->state, results), 0);
    TovinHSPList* list = Tovin_HSPListNew(0);
    list->query_index = 1;
    // Profile 5 covers 20..100 of the user query under the stronger 10..110 and is culled. Profile
    // 8 shows which side counts: its profile range 5..45 lies within 0..100 of profile 3, but its
    // query stretch 150..190 is clear of 10..110, so it must stay.
    const struct {
        int profile, p_off, p_end, q_off, q_end, score;
    } hsps[] = {{3, 0, 100, 10, 110, 200}, {5, 0, 80, 20, 100, 50}, {8, 5, 45, 150, 190, 60}};
    for (const auto& h : hsps) {
        TovinHSP* hsp = nullptr;
        // Built directly and not with s_Hsp, because the profile range and the user-query range
        // must differ here.
        Tovin_HSPInit(h.p_off, h.p_end, h.q_off, h.q_end, h.p_off, h.q_off, h.profile, 0, 0,
                      h.score, nullptr, &hsp);
        Tovin_HSPListSaveHSP(list, hsp);
    }
    ASSERT_EQ(w->run(w->state, list), 0);
    ASSERT_EQ(w->final(w->state, results), 0);
    EXPECT_EQ(results->hit_lists[0], nullptr);
    const TovinHitList* hl = results->hit_lists[1];
    ASSERT_NE(hl, nullptr);
    std::set<int> oids;
    for (int i = 0; i < hl->list_count; ++i) {
        oids.insert(hl->lists[i]->oid);
        EXPECT_EQ(hl->lists[i]->query_index, 1);
        for (int k = 0; k < hl->lists[i]->hsp_count; ++k)
            EXPECT_EQ(hl->lists[i]->hsps[k]->context, 0);
    }
    // The profile numbers reappear as oids, and profile 5 is missing.
    EXPECT_EQ(oids, (std::set<int>{3, 8}));
    w->destroy(w);
    Tovin_HSPResultsFree(results);
}

TEST(CullingFilter, ProfileResultSetCullsEachUserQuery)
{
    // After the traceback the sides are swapped back: the query side is the
    // user query and each HSP's context counts within its own query.  The
    // pipe culls the two queries apart.
    SProfileQueries p;
    TovinHSPPipeInfo* pinfo = TovinHSPCullingPipeInfoNew(p.Params());
    TovinHSPPipe* pipe = TovinHSPPipeNew(&pinfo, p.info);
    ASSERT_NE(pipe, nullptr);
    TovinHSPResults* results = Tovin_HSPResultsNew(2);
    // Profile 3 outdoes profile 5 on query 1; on query 0 profile 5 stands alone.
    const struct {
        int query, profile, q_off, q_end, score;
    } hsps[] = {{1, 3, 10, 110, 200}, {1, 5, 20, 100, 50}, {0, 5, 20, 100, 50}};
    for (const auto& h : hsps) {
        TovinHSPList* list = s_List({h.profile, 0, h.q_off, h.q_end, h.score, 1e-5});
        list->query_index = h.query;
        ASSERT_EQ(Tovin_HSPResultsInsertHSPList(results, list, 100), 0);
    }
    EXPECT_EQ(pipe->run(pipe->state, results), 0);
    pipe->destroy(pipe);
    // Indexed by query: query 0 keeps profile 5 and query 1 keeps profile 3.
    const int expected[2] = {5, 3};
    for (int q = 0; q < 2; ++q) {
        ASSERT_NE(results->hit_lists[q], nullptr) << q;
        ASSERT_EQ(results->hit_lists[q]->list_count, 1) << q;
        EXPECT_EQ(results->hit_lists[q]->lists[0]->oid, expected[q]) << q;
    }
    Tovin_HSPResultsFree(results);
}
