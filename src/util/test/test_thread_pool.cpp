/*
 * Puts small tasks through CThreadPool and checks their statuses, run order, admission, exclusive
 * runs, abort and error handling. The usual pattern is to occupy a worker with a blocking task,
 * wait for its m_Started flag, queue further tasks behind it, and then release, cancel or abort.
 * Results are read through CRef handles held by the test, so tasks can still be inspected after
 * the pool is gone. Waiting is done by bounded polling, so a hung pool shows up as a failed
 * expectation in these waits.
 */
#include <util/thread_pool.hpp>

#include "../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace vorn;

// as the application object does at start-up
static const bool s_MainThreadSet = (CThread::InitializeMainThreadId(), true);

namespace {

typedef CThreadPool_Task T;

// Waits (bounded) until the condition holds.
template<class F>
bool s_WaitFor(F cond, double seconds = 10)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
        // The deadline is looked at after the condition, so the condition runs at least once and a
        // late success still counts.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class CCountTask : public T
{
public:
    // The counter is held by reference and must outlive the task. A copied task counts into the
    // same variable.
    CCountTask(std::atomic<int>& n, unsigned prio = 0) : T(prio), m_N(n) {}
    EStatus Execute(void) override { ++m_N; return eCompleted; }
    std::atomic<int>& m_N;
};

// Runs until released (or canceled, when it listens).
class CBlockTask : public T
{
public:
    // With listen false the task ignores cancel requests and ends on release or after max_seconds,
    // which lets a test simulate work that cannot be interrupted.
    explicit CBlockTask(bool listen = true, double max_seconds = 10)
        : m_Listen(listen), m_Max(max_seconds) {}
    EStatus Execute(void) override
    {
        m_Started = true;
        // The result of the wait is dropped on purpose: running out of time ends the task just as
        // a release does.
        s_WaitFor([this]() { return m_Release.load() || (m_Listen && IsCancelRequested()); }, m_Max);
        return IsCancelRequested() && m_Listen ? eCanceled : eCompleted;
    }
    std::atomic<bool> m_Started{false}, m_Release{false};
    bool m_Listen;
    double m_Max;
};

class COrderTask : public T
{
public:
    COrderTask(unsigned prio, int id, std::vector<int>& out, std::mutex& m)
        : T(prio), m_Id(id), m_Out(out), m_M(m) {}
    EStatus Execute(void) override
    {
        // The test thread reads the vector while workers append to it, so both sides take this
        // mutex.
        std::lock_guard<std::mutex> g(m_M);
        m_Out.push_back(m_Id);
        return eCompleted;
    }
    void OnCancelRequested(void) override { ++m_Cancels; }
    int m_Id;
    std::vector<int>& m_Out;
    std::mutex& m_M;
    std::atomic<int> m_Cancels{0};
};

} // namespace

TEST(ThreadPool, RunsTasksOnTheMinimumThreads)
{
    std::atomic<int> n(0);
    std::vector<CRef<T> > tasks;
    {
        CThreadPool pool(100, 4, 2);
        // The constructor launches no workers itself. The service thread's first controller call
        // brings the pool up to its minimum of 2, hence the wait.
        EXPECT_TRUE(s_WaitFor([&]() { return pool.GetThreadsCount() >= 2; }));
        for (int i = 0; i < 50; ++i) {
            tasks.push_back(CRef<T>(new CCountTask(n)));
            pool.AddTask(tasks.back().GetPointer());
        }
        // The count reaches 50 inside Execute, before the last worker stores the final status.
        // Statuses are therefore checked after the pool's destructor has waited for the workers.
        EXPECT_TRUE(s_WaitFor([&]() { return n.load() == 50; }));
        // A task that was accepted once stays marked as busy even after it has finished, so adding
        // it again throws.
        EXPECT_THROW(pool.AddTask(tasks[0].GetPointer()), CThreadPoolException);
    }
    for (auto& t : tasks) {
        EXPECT_EQ(T::eCompleted, t->GetStatus());
        EXPECT_EQ(nullptr, t->GetPool());
    }
    // a copy of a finished task is a fresh one
    CCountTask copy(*static_cast<CCountTask*>(tasks[0].GetPointer()));
    EXPECT_EQ(T::eIdle, copy.GetStatus());
}

TEST(ThreadPool, PriorityOrderAndCancelingQueuedTasks)
{
    // With a maximum of one worker, the blocking task keeps the next four in the queue together,
    // so their run order depends on priority and not on timing.
    CThreadPool pool(100, 1, 1);
    CRef<CBlockTask> block(new CBlockTask);
    pool.AddTask(block.GetPointer());
    ASSERT_TRUE(s_WaitFor([&]() { return block->m_Started.load(); }));
    std::vector<int> order;
    std::mutex m;
    std::vector<CRef<COrderTask> > t;
    // Lower numbers run first and equal ones keep their order of adding: ids 1 and 2 (priority 1),
    // then id 3 (priority 3), then id 0 (priority 5), giving 1, 2, 3, 0.
    unsigned prios[] = {5, 1, 1, 3};
    for (int i = 0; i < 4; ++i) {
        t.push_back(CRef<COrderTask>(new COrderTask(prios[i], i, order, m)));
        pool.AddTask(t.back().GetPointer());
    }
    block->m_Release = true;
    ASSERT_TRUE(s_WaitFor([&]() { std::lock_guard<std::mutex> g(m); return order.size() == 4; }));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 0}), order);

    // queued tasks canceled as a group; the running one only flagged
    CRef<CBlockTask> block2(new CBlockTask(false, 0.3));
    pool.AddTask(block2.GetPointer());
    ASSERT_TRUE(s_WaitFor([&]() { return block2->m_Started.load(); }));
    std::vector<CRef<COrderTask> > q;
    for (int i = 0; i < 3; ++i) {
        q.push_back(CRef<COrderTask>(new COrderTask(0, 10 + i, order, m)));
        pool.AddTask(q.back().GetPointer());
    }
    // Queued tasks are canceled inside this call, so their statuses can be checked without
    // waiting. They also leave the queue, which is why the cancel hook runs exactly once per task.
    pool.CancelTasks(CThreadPool::fCancelQueuedTasks);
    for (auto& x : q) {
        EXPECT_EQ(T::eCanceled, x->GetStatus());
        EXPECT_EQ(1, x->m_Cancels.load());
    }
    EXPECT_EQ(T::eExecuting, block2->GetStatus());
    pool.CancelTasks(CThreadPool::fCancelExecutingTasks);
    EXPECT_TRUE(block2->IsCancelRequested());
    ASSERT_TRUE(s_WaitFor([&]() { return block2->IsFinished(); }));
    EXPECT_EQ(T::eCompleted, block2->GetStatus());     // it ignored the flag
    // Still the four entries from the first half: none of the canceled tasks ran.
    EXPECT_EQ(4u, order.size());
}

TEST(ThreadPool, NoQueueAdmission)
{
    // Queue size 0 means a task is admitted only while fewer than 2 tasks are in the pool. The
    // minimum is 0, so AddTask itself launches the threads it lacks.
    CThreadPool pool(0, 2, 0);
    CRef<CBlockTask> a(new CBlockTask), b(new CBlockTask);
    pool.AddTask(a.GetPointer());
    pool.AddTask(b.GetPointer());
    ASSERT_TRUE(s_WaitFor([&]() { return a->m_Started.load() && b->m_Started.load(); }));
    CRef<CBlockTask> c(new CBlockTask);
    CTimeSpan wait(0.2);
    auto t0 = std::chrono::steady_clock::now();
    try {
        pool.AddTask(c.GetPointer(), &wait);
        FAIL();
    } catch (CSyncQueueException& e) {
        EXPECT_EQ(CSyncQueueException::eNoRoom, e.GetErrCode());
        EXPECT_EQ("Cannot add task - all threads are busy", e.GetMsg());
    }
    // The limit is 200 ms; the check allows 150 ms to leave room for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    // The refusal comes before the task gets an owner, so it stays idle and the same object can be
    // added again below.
    EXPECT_EQ(T::eIdle, c->GetStatus());
    // Ending this task lowers the total from 2 to 1, which makes room for the third task within
    // its 5 second limit.
    a->m_Release = true;
    CTimeSpan longer(5.0);
    pool.AddTask(c.GetPointer(), &longer);
    b->m_Release = true;
    c->m_Release = true;
    EXPECT_TRUE(s_WaitFor([&]() { return c->IsFinished(); }));
}

TEST(ThreadPool, ExclusiveExecution)
{
    CThreadPool pool(100, 1, 1);
    std::atomic<int> n(0);
    // Nobody releases this task; it ends by its own 0.2 second limit, and the exclusive task has
    // to wait for that.
    CRef<CBlockTask> block(new CBlockTask(false, 0.2));
    pool.AddTask(block.GetPointer());
    ASSERT_TRUE(s_WaitFor([&]() { return block->m_Started.load(); }));
    std::vector<CRef<T> > queued;
    for (int i = 0; i < 5; ++i) {
        queued.push_back(CRef<T>(new CCountTask(n)));
        pool.AddTask(queued.back().GetPointer());
    }
    // flush threads and cancel the queue: runs with no worker left
    struct SExcl : T {
        CThreadPool* pool = 0;
        // Starts at -1 so that a task that never ran cannot be mistaken for one that saw zero
        // threads.
        std::atomic<int> threads{-1};
        EStatus Execute(void) override { threads = int(pool->GetThreadsCount()); return eCompleted; }
    };
    CRef<SExcl> ex(new SExcl);
    ex->pool = &pool;
    // These flags cancel what is queued but leave the running task alone, so the blocking task is
    // expected to complete normally.
    pool.RequestExclusiveExecution(ex.GetPointer(),
                                   CThreadPool::fFlushThreads | CThreadPool::fCancelQueued);
    ASSERT_TRUE(s_WaitFor([&]() { return ex->IsFinished(); }));
    EXPECT_EQ(0, ex->threads.load());
    for (auto& t : queued) EXPECT_EQ(T::eCanceled, t->GetStatus());
    EXPECT_EQ(T::eCompleted, block->GetStatus());
    // the controller brings the threads back and new tasks run
    CRef<T> after(new CCountTask(n));
    pool.AddTask(after.GetPointer());
    EXPECT_TRUE(s_WaitFor([&]() { return after->IsFinished(); }));
    // Just the task added afterwards has counted; the five queued ones were canceled before they
    // could run.
    EXPECT_EQ(1, n.load());
    pool.FlushThreads(CThreadPool::eWaitToFinish);
    pool.FlushThreads(CThreadPool::eStartImmediately);
}

TEST(ThreadPool, AbortWithATimeLimit)
{
    vorn_test::CDiagCapture cap(eDiag_Warning);
    // Runs for 1.5 seconds and ignores cancel requests, so it outlasts the 0.3 second limit given
    // to Abort.
    CRef<CBlockTask> stubborn(new CBlockTask(false, 1.5));
    std::atomic<int> n(0);
    CRef<T> waiting(new CCountTask(n));
    {
        CThreadPool pool(100, 1, 1);
        pool.AddTask(stubborn.GetPointer());
        ASSERT_TRUE(s_WaitFor([&]() { return stubborn->m_Started.load(); }));
        pool.AddTask(waiting.GetPointer());
        CTimeSpan limit(0.3);
        auto t0 = std::chrono::steady_clock::now();
        pool.Abort(&limit);
        // Returning well before 1.5 seconds shows that the limit ended the wait, not the end of
        // the task.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1300));
        EXPECT_TRUE(pool.IsAborted());
        CRef<T> late(new CCountTask(n));
        EXPECT_THROW(pool.AddTask(late.GetPointer()), CThreadPoolException);
        EXPECT_THROW(pool.FlushThreads(CThreadPool::eStartImmediately), CThreadPoolException);
    }
    EXPECT_EQ(T::eCanceled, waiting->GetStatus());
    EXPECT_EQ(0, n.load());
    // The destructor aborts a second time with its default timeout of 10 seconds, which is enough
    // for the remaining run time of the task.
    EXPECT_TRUE(s_WaitFor([&]() { return stubborn->IsFinished(); }));
    std::vector<vorn_test::SCaptured> posts = cap.Posts();
    EXPECT_NE(nullptr, vorn_test::FindPost(posts,
              "CThreadPool::Abort() was unable to terminate all of its threads"));
    EXPECT_NE(nullptr, vorn_test::FindPost(posts,
              "CThreadPool is being aborted or destroyed while still having 1 regular tasks"));
}

TEST(ThreadPool, TaskStatusRules)
{
    vorn_test::CDiagCapture cap;
    struct SWrong : T { EStatus Execute(void) override { return EStatus(7); } };
    struct SThrows : T { EStatus Execute(void) override { throw std::runtime_error("bad"); } };
    CRef<T> wrong(new SWrong), throws(new SThrows);
    {
        CThreadPool pool(10, 2, 1);
        pool.AddTask(wrong.GetPointer());
        pool.AddTask(throws.GetPointer());
        EXPECT_TRUE(s_WaitFor([&]() { return wrong->IsFinished() && throws->IsFinished(); }));
    }
    // An unknown result is posted as critical and then counted as completed, while an exception
    // makes the task failed.
    EXPECT_EQ(T::eCompleted, wrong->GetStatus());
    EXPECT_EQ(T::eFailed, throws->GetStatus());
    std::vector<vorn_test::SCaptured> posts = cap.Posts();
    const vorn_test::SCaptured* p = vorn_test::FindPost(posts,
        "Wrong status returned from CThreadPool_Task::Execute(): 7");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(eDiag_Critical, p->severity);

    // outside any pool a cancel request cancels at once
    std::atomic<int> n(0);
    CCountTask idle(n);
    idle.AddReference();
    idle.RequestToCancel();
    EXPECT_EQ(T::eCanceled, idle.GetStatus());
    idle.ReleaseReference();

    try {
        // The arguments are maximum then minimum, but the message names the minimum first, so (2,
        // 3) is reported as min=3, max=2.
        CThreadPool_Controller_PID bad(2, 3);
        FAIL();
    } catch (CThreadPoolException& e) {
        EXPECT_EQ(CThreadPoolException::eInvalid, e.GetErrCode());
        EXPECT_NE(std::string::npos, e.GetMsg().find("min=3, max=2"));
    }
}
