// The asynchronous handler: a bounded queue that blocks posters without
// losing messages, order kept, the die level writing what came before.

#include "vorndiag_data.hpp"
#include "diag_test_util.hpp"

#include <corelib/vornthr.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

// Runs CAsyncDiagHandler in front of a handler whose output the tests can read back. CAsyncScope
// installs the pair and takes it out again; the posting threads then number their messages with
// Text, and ExpectAllInOrder checks that each thread's numbers arrive complete and ascending.
// CGateHandler can hold the writer still, which makes a full queue reproducible. Results are read
// after the handler has been removed, except in the die level test, where the point is that the
// messages are already there.
typedef VORN_PARAM_TYPE(Diag, Max_Async_Queue_Size) TQueueSize;

// Keeps what it receives; while closed, the writer stalls in Post.
class CGateHandler : public CDiagHandler
{
public:
    void Post(const SDiagMessage& mess) override
    {
        // The wait gives up the mutex, so Open and Texts can still be called from the test thread
        // while the writer is stalled here.
        std::unique_lock<std::mutex> lock(m_Mutex);
        // bounded: a broken test fails instead of hanging
        m_Cond.wait_for(lock, std::chrono::seconds(20), [this] { return m_Open; });
        // The message carries a pointer and a length, so the text is copied here and does not
        // depend on the poster's buffer.
        m_Texts.push_back(string(mess.m_Text, mess.m_TextLength));
    }
    void Open(void)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Cond.notify_all();
    }
    std::vector<string> Texts(void)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Texts;
    }
    string GetLogName(void) override { return "GATE"; }

private:
    std::mutex              m_Mutex;
    std::condition_variable m_Cond;
    bool                    m_Open = false;
    std::vector<string>     m_Texts;
};

// Installs the asynchronous handler in front of `sub` for its lifetime.
class CAsyncScope
{
public:
    explicit CAsyncScope(CDiagHandler* sub)
    {
        CThread::InitializeMainThreadId();
        SetDiagPostLevel(eDiag_Info);
        // The sub-handler goes in first, with ownership, so that InstallToDiag finds it as the
        // current handler. Tests may keep the raw pointer but must not delete it.
        SetDiagHandler(sub, true);
        m_Async.InstallToDiag();
    }
    // A test may have called Remove itself, so RemoveFromDiag can run twice for one scope.
    ~CAsyncScope(void) { Remove(); }
    void Remove(void) { m_Async.RemoveFromDiag(); }
    CAsyncDiagHandler& operator*(void) { return m_Async; }

private:
    // Members are destroyed in reverse order: m_Async goes before the restorer puts the earlier
    // diagnostic state back.
    CDiagRestorer     m_Restorer;
    CAsyncDiagHandler m_Async;
};

// Message i of thread t, so order and completeness can be checked.
string Text(int t, int i)
{
    return "t" + std::to_string(t) + " m" + std::to_string(i);
}

// next[t] is the number expected from thread t. Threads may interleave freely: "t0 m0", "t1 m0",
// "t0 m1" passes. After a gap the count goes on from the number seen, so "m0", "m2", "m3" fails
// once, not for each later message.
void ExpectAllInOrder(const std::vector<string>& texts, int threads, int per_thread)
{
    // Messages missing at the end of a thread leave no gap in the numbers; only this total shows
    // them.
    EXPECT_EQ((size_t) threads * per_thread, texts.size());
    std::vector<int> next(threads, 0);
    for (const string& s : texts) {
        int t = -1, i = -1;
        ASSERT_EQ(2, sscanf(s.c_str(), "t%d m%d", &t, &i)) << s;
        ASSERT_TRUE(t >= 0  &&  t < threads) << s;
        EXPECT_EQ(next[t], i) << "out of order: " << s;
        next[t] = i + 1;
    }
}

} // namespace

TEST(DiagAsync, FullQueueBlocksPostersAndLosesNothing)
{
    const int kThreads = 4, kPerThread = 25;
    CGateHandler* gate = new CGateHandler;
    // With room for five, the 100 posts cannot all fit while the gate is closed.
    TQueueSize::SetDefault(5);
    {
        CAsyncScope scope(gate);
        EXPECT_EQ("GATE", (*scope).GetLogName());
        std::atomic<int> done(0);
        std::vector<std::thread> posters;
        for (int t = 0;  t < kThreads;  ++t) {
            posters.emplace_back([t, &done] {
                for (int i = 0;  i < kPerThread;  ++i) {
                    ERR_POST(Text(t, i));
                    ++done;
                }
            });
        }
        // the writer is stalled: the posters fill the queue and wait
        for (int k = 0;  k < 50  &&  done.load() < 5;  ++k) {
            // Polls for at most half a second, and stops once five posts have returned.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Gives surplus posts time to return; otherwise the upper bound below could pass merely
        // because it was checked too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int while_stalled = done.load();
        EXPECT_GE(while_stalled, 5);
        // Five messages fill the queue, and a sixth post can return if the writer has already
        // taken one message out and is stalled with it.
        EXPECT_LE(while_stalled, 6);

        // Must come before the joins: the blocked posters get room only when the writer moves on.
        gate->Open();
        for (std::thread& p : posters) {
            p.join();
        }
        EXPECT_EQ(kThreads * kPerThread, done.load());
        scope.Remove();           // writes what is still queued
        ExpectAllInOrder(gate->Texts(), kThreads, kPerThread);
    }
    TQueueSize::ResetDefault();
}

TEST(DiagAsync, DieLevelWritesWhatCameBefore)
{
    CGateHandler* gate = new CGateHandler;
    gate->Open();
    {
        CAsyncScope scope(gate);
        for (int i = 0;  i < 50;  ++i) {
            ERR_POST(Text(0, i));
        }
        // The level is lowered just for the one message handed straight to the handler, and put
        // back before the next ERR_POST.
        EDiagSev old_die = SetDiagDieLevel(eDiag_Critical);
        string last = "the end";
        SDiagMessage critical(eDiag_Critical, last.data(), last.size());
        (*scope).Post(critical);
        SetDiagDieLevel(old_die);
        // the writer is stopped; later posts are written at once
        ERR_POST("after the end");

        // Read without Remove or any wait, so all 52 texts must have reached the sub-handler by
        // the time the posts returned.
        std::vector<string> texts = gate->Texts();
        ASSERT_EQ(52u, texts.size());
        EXPECT_EQ("the end", texts[50]);
        EXPECT_EQ("after the end", texts[51]);
        // The last two texts do not have the "t0 m0" form and would fail the parsing in
        // ExpectAllInOrder.
        texts.resize(50);
        ExpectAllInOrder(texts, 1, 50);
    }
}

TEST(DiagAsync, ComposedLinesGoThroughBuffers)
{
    char tmpl[] = "/tmp/vorn_diag_async_XXXXXX";
    string dir = mkdtemp(tmpl);
    string path = dir + "/async.log";
    const int kThreads = 3, kPerThread = 200;
    {
        // The scope ends before the file is read, which takes the asynchronous handler out and
        // lets the queued lines reach the file.
        CAsyncScope scope(new CFileHandleDiagHandler(path));
        std::vector<std::thread> posters;
        for (int t = 0;  t < kThreads;  ++t) {
            posters.emplace_back([t] {
                for (int i = 0;  i < kPerThread;  ++i) {
                    ERR_POST(Text(t, i));
                }
            });
        }
        for (std::thread& p : posters) {
            p.join();
        }
    }
    std::ifstream in(path);
    std::vector<string> texts;
    for (string line;  std::getline(in, line);  ) {
        // The text is the last thing on the line, so the last " t" starts it: a line ending in "
        // t2 m17" yields "t2 m17".
        size_t pos = line.rfind(" t");
        ASSERT_NE(string::npos, pos) << line;
        texts.push_back(line.substr(pos + 1));
    }
    ExpectAllInOrder(texts, kThreads, kPerThread);
    // rmdir removes only an empty directory, so the file goes first.
    unlink(path.c_str());
    rmdir(dir.c_str());
}
