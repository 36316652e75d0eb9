// Per-thread traceback data: building and freeing the records, merging the
// threads' result sets, and cutting the HSP stream into per-subject batches.
#include <algo/tovin/core/tovin_thread_data.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

using namespace vorn;

// Builds small C-style fixtures and checks three things: the life cycle of per-thread records, the
// merging of the threads' hit lists into one result set, and the splitting of an HSP stream into
// batches by subject. The fixtures feed each other: HSP lists go into hit lists, which are placed
// in a thread's result slot, or straight into a stream. Ownership is the common thread, since
// merging moves list pointers out of the per-thread sets, and both sides are then freed
// separately. A stream is written first and, in one test, closed before it is turned into batches.
static TovinHSPList* s_List(int oid, int query, int hsps = 1)
{
    TovinHSPList* l = Tovin_HSPListNew(0);
    l->oid = oid;
    l->query_index = query;
    for (int i = 0; i < hsps; ++i) {
        TovinHSP* h = nullptr;
        Tovin_HSPInit(0, 10, 0, 10, 0, 0, 0, 0, 0, 50 + i, nullptr, &h);
        Tovin_HSPListSaveHSP(l, h);
    }
    return l;
}

// A hit list holding the given subjects (0 HSPs gives an empty list).
static TovinHitList* s_HitList(std::vector<int> oids, int low_score, double worst_evalue,
                               int query = 0, int hsps = 1)
{
    TovinHitList* hl = Tovin_HitListNew(100);
    for (int oid : oids)
        Tovin_HitListUpdate(hl, s_List(oid, query, hsps));
    // Both bounds are overwritten after the updates, so a test can pick them freely; they need not
    // agree with the HSP scores of 50 and up.
    hl->low_score = low_score;
    hl->worst_evalue = worst_evalue;
    return hl;
}

// An array of n thread records, each with its own result set and saving parameters. The parameters
// point into the fixture's own options member, so the array is freed in the destructor body, while
// that member still exists.
struct SThreads {
    TovinHitSavingOptions  hit{};
    SThreadLocalDataArray* array;
    explicit SThreads(uint32_t n, int queries = 1) : array(SThreadLocalDataArrayNew(n))
    {
        hit.hitlist_size = 7;
        for (uint32_t i = 0; i < n; ++i) {
            array->threads[i]->thread_results = Tovin_HSPResultsNew(queries);
            array->threads[i]->hit_saving = static_cast<TovinHitSavingParameters*>(
                calloc(1, sizeof(TovinHitSavingParameters)));
            // All threads share this one options object, and its hitlist_size of 7 is what the
            // merged list_max is checked against.
            array->threads[i]->hit_saving->options = &hit;
        }
    }
    ~SThreads() { SThreadLocalDataArrayFree(array); }
    void Set(uint32_t thread, int query, TovinHitList* hl)
    {
        // The slot is overwritten without freeing what it held, so fill each thread and query pair
        // once. The list is then released through the result set, not by the test.
        array->threads[thread]->thread_results->hit_lists[query] = hl;
    }
};

// Every entry is dereferenced unchecked, so this suits a merged list but not a thread's list after
// merging, where moved entries are null.
static std::vector<int> s_Oids(const TovinHitList* hl)
{
    std::vector<int> v;
    for (int i = 0; i < hl->list_count; ++i)
        v.push_back(hl->lists[i]->oid);
    return v;
}

TEST(ThreadLocalData, NewFreeAndTrim)
{
    EXPECT_EQ(SThreadLocalDataFree(nullptr), nullptr);
    EXPECT_EQ(SThreadLocalDataArrayFree(nullptr), nullptr);
    SThreadLocalDataArrayTrim(nullptr, 0);

    SThreadLocalDataArray* empty = SThreadLocalDataArrayNew(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->thread_count, 0u);
    // With no threads there is nothing to set up, so even all-null arguments give status 0.
    EXPECT_EQ(SThreadLocalDataArraySetup(empty, eProgRpsTovin, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(SThreadLocalDataArrayFree(empty), nullptr);

    SThreadLocalDataArray* a = SThreadLocalDataArrayNew(4);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->thread_count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_NE(a->threads[i], nullptr);
    a->threads[3]->thread_results = Tovin_HSPResultsNew(2);  // half-built
    // Trimming to more than the present count changes nothing: 5 against 4 leaves 4.
    SThreadLocalDataArrayTrim(a, 5);
    EXPECT_EQ(a->thread_count, 4u);
    SThreadLocalDataArrayTrim(a, 2);
    EXPECT_EQ(a->thread_count, 2u);
    // The pointer table keeps its old length after the trim; dropped slots are nulled, so this
    // read stays within it.
    EXPECT_EQ(a->threads[2], nullptr);
    EXPECT_EQ(SThreadLocalDataArrayFree(a), nullptr);
}

TEST(ThreadLocalData, SetupStatuses)
{
    EXPECT_EQ(SThreadLocalDataArraySetup(nullptr, eProgRpsTovin, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr),
              kTovinStatusInvalidArgument);
    // The set-up's own failure comes back at once and leaves records that
    // still free cleanly.
    SThreadLocalDataArray* a = SThreadLocalDataArrayNew(2);
    TovinQueryInfo* qi = TovinQueryInfoNew(eProgRpsTovin, 1);
    EXPECT_NE(SThreadLocalDataArraySetup(a, eProgRpsTovin, nullptr, nullptr, nullptr, nullptr,
                                         qi, nullptr, nullptr),
              0);
    // The failed set-up did not take over the query info, so it is freed here, apart from the
    // array.
    TovinQueryInfoFree(qi);
    SThreadLocalDataArrayFree(a);
}

TEST(ThreadLocalData, FreeLeavesSharedScoreBlock)
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(11, 1);
    ASSERT_NE(sbp, nullptr);
    SThreadLocalData* t = SThreadLocalDataNew();
    // Zero-filled, so the score block is the only pointer the workspace holds when the record is
    // freed.
    t->workspace = static_cast<TovinGapAlignStruct*>(calloc(1, sizeof(TovinGapAlignStruct)));
    t->workspace->score_block = sbp;
    t->query_info_copy = TovinQueryInfoNew(eProgRpsTovin, 1);
    EXPECT_EQ(SThreadLocalDataFree(t), nullptr);
    // Still ours to free: a double free here is what the sanitizer build catches.
    EXPECT_EQ(TovinScoreBlkFree(sbp), nullptr);
}

TEST(ThreadLocalData, ConsolidateKeepsThreadOrder)
{
    SThreads th(2, 2);
    th.Set(0, 0, s_HitList({1, 2, 3}, 40, 0.5));
    th.Set(1, 0, s_HitList({4, 5}, 30, 2.0));
    // An empty list stays behind with its thread.
    th.Set(1, 1, s_HitList({9}, 60, 0.1, 1, 0));

    TovinHSPResults* r = SThreadLocalDataArrayConsolidateResults(th.array);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->num_queries, 2);
    TovinHitList* hl = r->hit_lists[0];
    EXPECT_EQ(s_Oids(hl), (std::vector<int>{1, 2, 3, 4, 5}));
    // The limit comes from the saving options (7), not from the capacity of 100 the source lists
    // were made with.
    EXPECT_EQ(hl->list_max, 7);
    // The merged bounds are the loosest of the threads' values: the lower of 40 and 30, and the
    // higher of 0.5 and 2.0.
    EXPECT_EQ(hl->low_score, 30);
    EXPECT_DOUBLE_EQ(hl->worst_evalue, 2.0);
    EXPECT_EQ(r->hit_lists[1]->list_count, 0);
    // Moved entries are nulled in the source, otherwise freeing the merged results and then the
    // thread array would release the same lists twice.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(th.array->threads[0]->thread_results->hit_lists[0]->lists[i], nullptr);
    EXPECT_NE(th.array->threads[1]->thread_results->hit_lists[1]->lists[0], nullptr);
    Tovin_HSPResultsFree(r);

    EXPECT_EQ(SThreadLocalDataArrayConsolidateResults(nullptr), nullptr);
}

// When the first thread has nothing for a query, the merged bookkeeping
// comes from the first thread that does, not from zero.
TEST(ThreadLocalData, ConsolidateLowScoreFromFirstThreadWithList)
{
    struct {
        std::vector<int> present;  // threads holding a list for query 0
        int expected_low;
        double expected_worst;
    } cases[] = {
        {{1, 2}, 30, 3.0},
        {{2}, 70, 3.0},
        {{0, 1, 2}, 10, 3.0},
    };
    // Indexed by thread number. For threads 1 and 2 the low score is min(30, 70) = 30; a minimum
    // started from zero would wrongly stay 0.
    const int lows[] = {10, 30, 70};
    const double worsts[] = {0.2, 0.5, 3.0};
    for (const auto& c : cases) {
        SThreads th(3);
        for (int j : c.present)
            th.Set(j, 0, s_HitList({j}, lows[j], worsts[j]));
        TovinHSPResults* r = SThreadLocalDataArrayConsolidateResults(th.array);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->hit_lists[0]->low_score, c.expected_low);
        EXPECT_DOUBLE_EQ(r->hit_lists[0]->worst_evalue, c.expected_worst);
        EXPECT_EQ(r->hit_lists[0]->list_count, (int)c.present.size());
        Tovin_HSPResultsFree(r);
    }
}

struct SStream {
    TovinHSPStream* stream;
    explicit SStream(int queries)
    {
        TovinHitSavingOptions hit{};
        // Large enough that none of the subjects written by these tests, twelve at most, is
        // dropped for space.
        hit.hitlist_size = 100;
        hit.program_number = eProgTovinp;
        TovinHSPWriterInfo* info =
            TovinHSPCollectorInfoNew(TovinHSPCollectorParamsNew(&hit, 0, true));
        TovinHSPWriter* writer = TovinHSPWriterNew(&info, nullptr, nullptr);
        TovinExtensionOptions ext{};
        stream = TovinHSPStreamNew(eProgTovinp, &ext, true, queries, writer);
    }
    ~SStream() { TovinHSPStreamFree(stream); }
    // The stream gets the address of this local copy, so the caller's pointer is left as it was. A
    // failed ASSERT returns only from this helper, not from the calling test.
    void Write(TovinHSPList* l) { ASSERT_EQ(TovinHSPStreamWrite(stream, &l), 0); }
};

TEST(HSPStreamBatches, OneBatchPerSubject)
{
    SStream s(2);
    s.Write(s_List(8, 0));
    s.Write(s_List(2, 0));
    s.Write(s_List(2, 1));
    TovinHSPStreamClose(s.stream);

    TovinHSPStreamResultsBatchArray* b = nullptr;
    ASSERT_EQ(TovinHSPStreamToHSPStreamResultsBatch(s.stream, &b), 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->batch_count, 2);
    EXPECT_EQ(b->capacity, 2u);
    // Subjects come out in ascending oid, not in write order: both lists of subject 2, one per
    // query, share the first batch, and subject 8 follows.
    ASSERT_EQ(b->batches[0]->list_count, 2);
    EXPECT_EQ(b->batches[0]->lists[0]->oid, 2);
    EXPECT_EQ(b->batches[0]->lists[1]->oid, 2);
    ASSERT_EQ(b->batches[1]->list_count, 1);
    EXPECT_EQ(b->batches[1]->lists[0]->oid, 8);
    EXPECT_EQ(TovinHSPStreamResultsBatchArrayFree(b), nullptr);
}

TEST(HSPStreamBatches, UnclosedStreamGrowsArray)
{
    SStream s(1);
    for (int oid = 0; oid < 12; ++oid)
        s.Write(s_List(oid, 0));
    TovinHSPStreamResultsBatchArray* b = nullptr;
    ASSERT_EQ(TovinHSPStreamToHSPStreamResultsBatch(s.stream, &b), 0);
    ASSERT_EQ(b->batch_count, 12);
    // An unclosed stream starts with room for 10 batches, as the empty case below shows, so twelve
    // subjects need one doubling to 20.
    EXPECT_EQ(b->capacity, 20u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(b->batches[i]->lists[0]->oid, i);
    TovinHSPStreamResultsBatchArrayFree(b);
}

TEST(HSPStreamBatches, EmptyStreamAndBadArguments)
{
    SStream s(1);
    TovinHSPStreamResultsBatchArray* b = nullptr;
    ASSERT_EQ(TovinHSPStreamToHSPStreamResultsBatch(s.stream, &b), 0);
    // An empty stream still yields an allocated array, which the caller has to free.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->batch_count, 0);
    EXPECT_EQ(b->capacity, 10u);
    TovinHSPStreamResultsBatchArrayFree(b);

    EXPECT_EQ(TovinHSPStreamToHSPStreamResultsBatch(nullptr, &b), kTovinStatusInvalidArgument);
    EXPECT_EQ(TovinHSPStreamToHSPStreamResultsBatch(s.stream, nullptr),
              kTovinStatusInvalidArgument);

    // Returns a batch array with room for one, so it is released by the same array free.
    TovinHSPStreamResultsBatchArray* one = TovinHSPStreamResultsBatchNew();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->capacity, 1u);
    EXPECT_EQ(TovinHSPStreamResultsBatchArrayFree(one), nullptr);
    EXPECT_EQ(TovinHSPStreamResultsBatchArrayFree(nullptr), nullptr);
}
