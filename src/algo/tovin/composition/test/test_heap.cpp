/*
 * Checks a heap of lists that is bounded by a hit limit and an e-value cutoff: which lists it
 * keeps, which it hands back, and in what order they pop. The fixture owns one heap per test; each
 * test initializes it before the first insert, and teardown releases it. Insertion reports a
 * displaced or refused list through an output pointer, which the helper returns for comparison
 * with a known address.
 */
#include <algo/tovin/composition/compo_heap.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace vorn;

namespace {

// Lists are stood in for by distinct addresses.
struct SHeapFixture : ::testing::Test {
    TovinCompo_Heap heap = {};
    int             lists[16] = {};

    void* List(int k) { return &lists[k]; }
    void* Insert(int k, double evalue, int score, int subject)
    {
        // Presetting an address that no test inserts makes a null result meaningful: the call must
        // have cleared the output itself.
        void* discarded = List(15);
        EXPECT_EQ(TovinCompo_HeapInsert(&heap, List(k), evalue, score, subject, &discarded), 0);
        return discarded;
    }
    void TearDown() override { TovinCompo_HeapRelease(&heap); }
};

}  // namespace

TEST_F(SHeapFixture, EverythingWithinTheCutoffIsKept)
{
    ASSERT_EQ(TovinCompo_HeapInitialize(&heap, 2, 0.001), 0);
    EXPECT_EQ(Insert(0, 1e-5, 50, 0), nullptr);
    EXPECT_EQ(Insert(1, 1e-4, 40, 1), nullptr);
    EXPECT_EQ(Insert(2, 1e-6, 60, 2), nullptr);
    EXPECT_EQ(heap.num_records, 3);
    // Three records already exceed the limit of 2, so an e-value of 1.0, above the 0.001 cutoff,
    // is refused and the offered list itself comes back.
    EXPECT_FALSE(TovinCompo_HeapWouldInsert(&heap, 1.0, 10, 3));
    EXPECT_EQ(Insert(3, 1.0, 10, 3), List(3));
    EXPECT_EQ(heap.num_records, 3);
    EXPECT_TRUE(TovinCompo_HeapFilledToCutoff(&heap));
    EXPECT_TRUE(TovinCompo_HeapWouldInsert(&heap, 0.0005, 1, 9));   // within the cutoff
    // worst first
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(1));
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(0));
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(2));
    EXPECT_EQ(TovinCompo_HeapPop(&heap), nullptr);
}

TEST_F(SHeapFixture, FullHeapDropsTheWorstAndPopsWorstFirst)
{
    ASSERT_EQ(TovinCompo_HeapInitialize(&heap, 2, 0.0), 0);
    Insert(0, 0.5, 10, 0);
    Insert(1, 0.1, 30, 1);
    EXPECT_FALSE(TovinCompo_HeapFilledToCutoff(&heap));
    EXPECT_TRUE(TovinCompo_HeapWouldInsert(&heap, 0.2, 20, 2));
    // Of 0.5, 0.1 and 0.2 the largest e-value ranks worst, so list 0 makes room and 0.2 becomes
    // the new worst.
    EXPECT_EQ(Insert(2, 0.2, 20, 2), List(0));
    EXPECT_DOUBLE_EQ(heap.worst_evalue, 0.2);
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(2));
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(1));
}

TEST_F(SHeapFixture, TiesGoByScoreThenSubjectIndex)
{
    ASSERT_EQ(TovinCompo_HeapInitialize(&heap, 10, 0.0), 0);
    Insert(0, 0.3, 20, 7);
    Insert(1, 0.3, 20, 4);
    Insert(2, 0.3, 25, 1);
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(1));   // same score, smaller index
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(0));
    EXPECT_EQ(TovinCompo_HeapPop(&heap), List(2));   // larger score ranks better
}

TEST_F(SHeapFixture, GrowsPastTheInitialArrayAndStaysOrdered)
{
    // Enough records within the cutoff to grow the array twice.
    ASSERT_EQ(TovinCompo_HeapInitialize(&heap, 150, 1.0), 0);
    std::vector<int> owners(400);
    for (int k = 0; k < 400; ++k) {
        void* d = &owners[0];
        // Since 37 and 400 share no factor, (k * 37) % 400 takes each value from 0 to 399 once,
        // giving distinct e-values in scrambled order. The largest is 1e-3, under the cutoff of
        // 1.0, so the limit of 150 discards nothing.
        double e = 1e-3 * ((k * 37) % 400 + 1) / 400.0;
        ASSERT_EQ(TovinCompo_HeapInsert(&heap, &owners[k], e, 0, k, &d), 0);
        ASSERT_EQ(d, nullptr);
    }
    EXPECT_EQ(heap.num_records, 400);
    double last = 2.0;
    for (int k = 0; k < 400; ++k) {
        int* p = static_cast<int*>(TovinCompo_HeapPop(&heap));
        ASSERT_NE(p, nullptr);
        // The address gives back the insertion index, from which the same formula rebuilds the
        // e-value.
        int idx = static_cast<int>(p - owners.data());
        double e = 1e-3 * ((idx * 37) % 400 + 1) / 400.0;
        EXPECT_LE(e, last);
        last = e;
    }
}

TEST_F(SHeapFixture, EarlyTermination)
{
    ASSERT_EQ(TovinCompo_HeapInitialize(&heap, 1, 0.01), 0);
    EXPECT_FALSE(TovinCompo_EarlyTermination(1.0, &heap, 1));   // not filled
    Insert(0, 0.001, 50, 0);
    EXPECT_FALSE(TovinCompo_EarlyTermination(0.05, &heap, 1));  // exactly 5 x cutoff
    EXPECT_TRUE(TovinCompo_EarlyTermination(0.0500001, &heap, 1));
    EXPECT_TRUE(TovinCompo_EarlyTermination(1.0, nullptr, 0));
}

TEST_F(SHeapFixture, ZeroHitLimitKeepsNothing)
{
    ASSERT_EQ(TovinCompo_HeapInitialize(&heap, 0, 0.0), 0);
    EXPECT_FALSE(TovinCompo_HeapWouldInsert(&heap, 0.5, 1, 0));
    EXPECT_EQ(Insert(0, 0.5, 1, 0), List(0));
    EXPECT_EQ(TovinCompo_HeapPop(&heap), nullptr);
}
