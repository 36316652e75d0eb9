/*
 * Tests a bounded queue shared by threads: waiting with and without a time limit, delivery under
 * load, ordering, and exclusive access through a guard. Whether a call waits depends on the
 * threads known to CThread, and std::thread objects are not among them. The tests that use those
 * therefore run a CIdleThread from before the first queue call until after the last one.
 */
#include <util/sync_queue.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vorn;

// as the application object does at start-up
static const bool s_MainThreadSet = (CThread::InitializeMainThreadId(), true);

namespace {
typedef CSyncQueue<int> TQueue;

// Counted as running by the core's thread class while alive, so that the
// queue waits instead of failing at once.
class CIdleThread : public CThread
{
public:
    void* Main(void) override
    {
        while (!m_Stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    // Set this before Join, or Main keeps looping and Join does not return.
    std::atomic<bool> m_Stop{false};
};

struct SPair
{
    int prio, order;
    // Only prio is compared, so entries with the same prio are equivalent and order can record
    // their arrival.
    bool operator<(const SPair& o) const { return prio < o.prio; }
};
} // namespace

TEST(SyncQueue, FullAndEmpty)
{
    TQueue q(2);
    q.Push(1);
    q.Push(2);
    EXPECT_TRUE(q.IsFull());
    CTimeSpan half(0.3);
    auto t0 = std::chrono::steady_clock::now();
    try {
        q.Push(3, &half);
        FAIL();
    } catch (CSyncQueueException& e) {
        EXPECT_EQ(CSyncQueueException::eNoRoom, e.GetErrCode());
    }
    // The wait is 0.3 s; the lower bound of 250 ms leaves some slack for the clocks while still
    // proving that Push waited.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    EXPECT_EQ(2u, q.GetSize());
    EXPECT_EQ(1, q.Pop());
    EXPECT_EQ(2, q.Pop());
    // nobody could push: no endless wait
    if (CThread::GetThreadsCount() == 0) {
        EXPECT_THROW(q.Pop(), CSyncQueueException);
    }
}

TEST(SyncQueue, ConsumerWokenByProducer)
{
    CRef<CIdleThread> idle(new CIdleThread);
    idle->Run();
    for (int round = 0; round < 20; ++round) {
        // With room for one element, the second Push has to wait until the consumer has taken the
        // first.
        TQueue q(1);
        std::atomic<int> got(0);
        std::thread consumer([&]() {
            // The time limit keeps a lost wake-up from blocking the test for good.
            CTimeSpan limit(10.0);
            got = q.Pop(&limit);
            got = got + q.Pop(&limit);
        });
        std::thread producer([&]() {
            CTimeSpan limit(10.0);
            q.Push(5, &limit);
            q.Push(7, &limit);
        });
        producer.join();
        consumer.join();
        EXPECT_EQ(12, got.load());
    }
    idle->m_Stop = true;
    idle->Join();
}

TEST(SyncQueue, ManyProducersAndConsumers)
{
    CRef<CIdleThread> idle(new CIdleThread);
    idle->Run();
    TQueue q(8);
    std::atomic<long> sum(0);
    std::vector<std::thread> t;
    for (int p = 0; p < 4; ++p) {
        t.emplace_back([&q, p]() { for (int i = 1; i <= 500; ++i) q.Push(i * (p + 1)); });
        t.emplace_back([&q, &sum]() { for (int i = 0; i < 500; ++i) sum += q.Pop(); });
    }
    for (std::thread& x : t) x.join();
    // The numbers 1 to 500 add up to 125250, and the four producers scale them by 1, 2, 3 and 4,
    // together 10. 2000 pushes meet 2000 pops, so the queue ends empty.
    EXPECT_EQ(125250L * 10, sum.load());
    EXPECT_TRUE(q.IsEmpty());
    idle->m_Stop = true;
    idle->Join();
}

TEST(SyncQueue, MultisetKeepsArrivalOrderOfEquals)
{
    CSyncQueue<SPair, CSyncQueue_multiset<SPair> > q;
    q.Push({2, 0});
    q.Push({2, 1});
    q.Push({1, 2});
    q.Push({2, 3});
    std::vector<int> order;
    while (!q.IsEmpty()) order.push_back(q.Pop().order);
    // The entry with the lowest prio comes out first although it arrived third; the others follow
    // as they came.
    EXPECT_EQ(std::vector<int>({2, 0, 1, 3}), order);
}

TEST(SyncQueue, GuardAndIterators)
{
    TQueue q(3);
    TQueue::TIterator* dangling = 0;
    {
        TQueue::TAccessGuard g(q);
        q.Push(1);                       // the owner does not block
        q.Push(2);
        q.Push(3);
        EXPECT_THROW(q.Push(4), CSyncQueueException);    // at once, not a deadlock
        {
            TQueue::TAccessGuard nested(q);
            EXPECT_EQ(3u, nested.GetSize());
        }
        int sum = 0;
        for (TQueue::TIterator it = g.Begin(); it != g.End(); ++it) sum += *it;
        EXPECT_EQ(6, sum);
        TQueue::TIterator it = g.Begin();
        ++it;
        // Erase moves the iterator on to the element after the erased one, here from 2 to 3.
        g.Erase(it);
        EXPECT_EQ(3, *it);
        EXPECT_EQ(1, g.Pop());
        dangling = new TQueue::TIterator(g.Begin());
        TQueue q2;
        TQueue::TAccessGuard other(q2);
        // Iterators of different queues cannot be compared; the attempt throws rather than
        // yielding false.
        EXPECT_THROW((void) (*dangling == other.Begin()), CSyncQueueException);
    }
    try {
        **dangling;
        FAIL();
    } catch (CSyncQueueException& e) {
        EXPECT_EQ(CSyncQueueException::eIterNotValid, e.GetErrCode());
    }
    // An iterator that outlived its guard may no longer be dereferenced, but it must still be
    // deleted.
    delete dangling;
    // 1 was popped and 2 erased under the guard, so 3 is what remains.
    EXPECT_EQ(3, q.Pop());     // the lock was given back
}
