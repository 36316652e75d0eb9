/*
 * Exercises the threads and the thread-local storage of the core library by starting real threads
 * and reading back what they recorded. A CTestThread runs a given function and notes how it saw
 * itself; the test reads those notes after Join, so they need no lock. Where two threads must act
 * in a fixed order, promises, atomic flags and the bounded WaitFor set it. Errors raised in a
 * thread are either caught as exceptions or collected as diagnostics posts, and cases that end the
 * process run in a child process. The main thread's identity, thread numbers and the thread count
 * belong to the whole process, so tests compare them with values taken earlier.
 */
#include <corelib/vornthr.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vorn_system.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace vorn;

namespace {

using vorn_test::CDiagCapture;
using vorn_test::FindPost;
using vorn_test::SCaptured;

// Yield until cond() holds; false after a generous bound (a hung thread).
template <class TCond>
bool WaitFor(TCond cond)
{
    // The steady clock does not follow changes of the system time, so the bound is really ten
    // seconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the clock, so one that already holds succeeds without
    // yielding, whatever the time is.
    while ( !cond() ) {
        if (std::chrono::steady_clock::now() > until) return false;
        sched_yield();
    }
    return true;
}

// A thread whose Main runs a given function; reports its destruction.
class CTestThread : public CThread
{
public:
    // The body gets its own thread object, and what it returns becomes the exit data that Join
    // hands out. An empty function is allowed and stands for a Main that returns 0.
    typedef std::function<void*(CTestThread*)> TBody;
    // The flag is only pointed to and must outlive the object; null means that destruction is not
    // reported.
    explicit CTestThread(TBody body, std::atomic<bool>* destroyed = 0)
        : m_Body(std::move(body)), m_Destroyed(destroyed) {}

    // Written in the new thread and possibly read in another, hence atomic.
    std::atomic<bool> m_OnExitRan{false};
    // The start values of these three fields are ones a finished child must not show, so a Main
    // that never ran cannot pass the checks by accident.
    CThread::TID      m_Self = 12345;
    bool              m_IsMain = true;
    // Kept only to compare addresses; it holds no reference to the object.
    CThread*          m_Current = 0;

protected:
    // Protected, because the object is reference counted: it goes when the last reference is
    // dropped, not through a delete or the end of a scope.
    ~CTestThread() override { if (m_Destroyed) *m_Destroyed = true; }
    void* Main(void) override
    {
        // Recorded before the body is called, so the values are there even if the body throws or
        // leaves through Exit.
        m_Self = GetSelf();
        m_IsMain = IsMain();
        m_Current = GetCurrentThread();
        // Calling an empty std::function would throw std::bad_function_call, so the empty body is
        // told apart here.
        return m_Body ? m_Body(this) : 0;
    }
    void OnExit(void) override { m_OnExitRan = true; }

private:
    TBody              m_Body;
    std::atomic<bool>* m_Destroyed;
};

// Checks the type and code of the exception here and returns its message for the caller to
// compare. When nothing is thrown, the text "no exception" makes that comparison fail; exceptions
// of other types pass through to the test framework.
std::string ThreadError(const std::function<void()>& func,
                        CThreadException::EErrCode code)
{
    try {
        func();
    }
    catch (CThreadException& ex) {
        EXPECT_EQ(code, ex.GetErrCode());
        EXPECT_STREQ("CThreadException", ex.GetType());
        return ex.GetMsg();
    }
    return "no exception";
}

} // namespace


// No application object names the main thread here: the first Run must
// settle it in the calling thread, not in the child.
TEST(Thread, FirstRunSettlesMainThreadInCaller)
{
    // The reference is held past Join, because the fields of the object are read afterwards.
    CRef<CTestThread> t(new CTestThread(0));
    t->Run();
    t->Join();
    EXPECT_NE(12345u, t->m_Self);   // Main ran
    EXPECT_FALSE(t->m_IsMain);
    EXPECT_TRUE(CThread::IsMain());
    // Number 0 belongs to the main thread; started threads get other numbers.
    EXPECT_EQ(0u, CThread::GetSelf());
}

TEST(Thread, NumberingAndMainThread)
{
    EXPECT_EQ(0u, CThread::GetSelf());
    EXPECT_TRUE(CThread::IsMain());
    EXPECT_EQ(nullptr, CThread::GetCurrentThread());

    CRef<CTestThread> a(new CTestThread(0));
    CRef<CTestThread> b(new CTestThread(0));
    // The first thread is joined before the second runs, so the order in which they take their
    // numbers is fixed.
    a->Run();
    a->Join();
    b->Run();
    b->Join();
    EXPECT_NE(0u, a->m_Self);
    // Only the distance is checked, since earlier tests have used up numbers: if a got 5, b must
    // get 6 and the foreign thread below 7.
    EXPECT_EQ(a->m_Self + 1, b->m_Self);
    EXPECT_FALSE(a->m_IsMain);
    EXPECT_EQ(a.GetPointer(), a->m_Current);

    // A foreign thread is not the main thread, with or without a number,
    // and gets the next number when it first asks.
    bool main_before = true, main_after = true;
    // Zero is the main thread's number, so it would fail the check below if the thread never
    // stored its own.
    CThread::TID foreign = 0;
    std::thread t([&] {
        // Asked once before GetSelf and once after it, because GetSelf is what gives this thread
        // its number.
        main_before = CThread::IsMain();
        foreign = CThread::GetSelf();
        main_after = CThread::IsMain();
    });
    t.join();
    EXPECT_FALSE(main_before);
    EXPECT_FALSE(main_after);
    EXPECT_EQ(b->m_Self + 1, foreign);
    EXPECT_TRUE(a->m_OnExitRan);

    // Constructing a thread sets the system's concurrency level.
    EXPECT_LE(1u, GetCpuCount());
    // The system reports 0 as long as no level was ever set, so any other value shows that the
    // constructor set one.
    EXPECT_NE(0, pthread_getconcurrency());
}

// The variable is set inside the death test statement, so only the child process sees it. With
// catching off, the exception leaves the thread's start function and std::terminate ends that
// process.
TEST(Thread, UncaughtWhenParameterIsOff)
{
    EXPECT_DEATH({
        setenv("THREAD_CATCH_UNHANDLED_EXCEPTIONS", "false", 1);
        CRef<CTestThread> t(new CTestThread([](CTestThread*) -> void* {
            throw std::runtime_error("escaped");
        }));
        t->Run();
        t->Join();
    }, "");
}

// Takes one thread object through its states, not started, started and joined, and a second one
// through the detached state. Each call made in the wrong state must throw with its own message.
TEST(Thread, ControlErrors)
{
    CRef<CTestThread> t(new CTestThread(0));
    EXPECT_EQ("CThread::Join() -- called for not yet started thread",
              ThreadError([&] { t->Join(); }, CThreadException::eControlError));
    EXPECT_EQ("CThread::Detach() -- called for not yet started thread",
              ThreadError([&] { t->Detach(); }, CThreadException::eControlError));
    t->Run();
    // A second Run is reported as eRunError, while the wrong calls of Join and Detach give
    // eControlError.
    EXPECT_EQ("CThread::Run() -- called for already started thread",
              ThreadError([&] { t->Run(); }, CThreadException::eRunError));
    t->Join();
    EXPECT_EQ("CThread::Join() -- called for already joined thread",
              ThreadError([&] { t->Join(); }, CThreadException::eControlError));

    // Holds the detached thread in its body, so the two checks that follow meet a detached thread
    // that is still running.
    std::promise<void> go;
    std::shared_future<void> go_f = go.get_future().share();
    // The future is captured by value: nobody waits for this thread, so it may still run when the
    // locals of the test are gone.
    CRef<CTestThread> d(new CTestThread([go_f](CTestThread*) -> void* {
        go_f.wait();
        return 0;
    }));
    d->Run(CThread::fRunDetach);
    EXPECT_EQ("CThread::Join() -- called for detached thread",
              ThreadError([&] { d->Join(); }, CThreadException::eControlError));
    EXPECT_EQ("CThread::Detach() -- called for already detached thread",
              ThreadError([&] { d->Detach(); }, CThreadException::eControlError));
    go.set_value();

    // The test body runs in the main thread, where Exit must throw instead of ending anything.
    EXPECT_EQ("CThread::Exit() -- attempt to call for the main thread",
              ThreadError([] { CThread::Exit(0); },
                          CThreadException::eControlError));

    const std::pair<CThreadException::EErrCode, const char*> codes[] = {
        {CThreadException::eRunError, "eRunError"},
        {CThreadException::eControlError, "eControlError"},
        {CThreadException::eOther, "eOther"},
    };
    for (const auto& c : codes) {
        EXPECT_STREQ(c.second,
                     CThreadException(DIAG_COMPILE_INFO, 0, c.first, "")
                     .GetErrCodeString());
    }
}

TEST(Thread, JoinReturnsExitData)
{
    // Only the addresses of these two are used, as distinct exit data for the two ways a thread
    // can end.
    static int main_result, exit_value;
    CRef<CTestThread> r(new CTestThread([](CTestThread*) -> void* {
        return &main_result;
    }));
    CRef<CTestThread> e(new CTestThread([](CTestThread*) -> void* {
        // Exit must not come back, so the line after it reports a failure if it ever runs.
        CThread::Exit(&exit_value);
        ADD_FAILURE() << "Exit returned";
        return 0;
    }));
    r->Run();
    e->Run();
    void* data = 0;
    r->Join(&data);
    EXPECT_EQ(&main_result, data);
    // The variable still holds the first thread's result here, so a Join that wrote nothing would
    // fail the next check.
    e->Join(&data);
    EXPECT_EQ(&exit_value, data);
    // OnExit is called for a thread that leaves through Exit, not only for one whose Main returns.
    EXPECT_TRUE(e->m_OnExitRan);
}

// The body catches everything that comes out of Exit and tries to go on. The thread must end all
// the same, with the exit data given to Exit and with the thread count brought back down.
TEST(Thread, SwallowedExitStillEndsThread)
{
    static int exit_value;
    std::atomic<bool> continued(false);
    CRef<CTestThread> t(new CTestThread([&](CTestThread*) -> void* {
        try {
            CThread::Exit(&exit_value);
        }
        catch (...) {
        }
        // Reached only if control gets past the catch block; the flag must therefore stay false.
        continued = true;
        return 0;
    }));
    int before = CThread::GetThreadsCount();
    t->Run();
    void* data = 0;
    t->Join(&data);
    EXPECT_FALSE(continued.load());
    EXPECT_EQ(&exit_value, data);
    EXPECT_EQ(before, CThread::GetThreadsCount());
}

TEST(Thread, ObjectLivesWhileThreadRuns)
{
    // Joinable: the caller's reference goes right after Run.
    std::atomic<bool> destroyed(false);
    std::promise<void> go;
    std::shared_future<void> go_f = go.get_future().share();
    // A raw pointer is kept beside the counted one so that Join can still be called after the
    // caller's reference is gone.
    CTestThread* raw = new CTestThread([go_f](CTestThread*) -> void* {
        go_f.wait();
        return 0;
    }, &destroyed);
    {
        CRef<CTestThread> ref(raw);
        raw->Run();
    }
    // The thread is blocked until the promise is set, so this check cannot race with its end.
    EXPECT_FALSE(destroyed.load());
    go.set_value();
    // The pointer dangles after this call; only the flag outside the object may be read.
    raw->Join();     // the thread's self-reference was the last
    EXPECT_TRUE(destroyed.load());

    // Detached: the object goes when the thread ends.
    std::atomic<bool> d_destroyed(false);
    std::promise<void> d_go;
    std::shared_future<void> d_go_f = d_go.get_future().share();
    {
        CRef<CTestThread> ref(new CTestThread([d_go_f](CTestThread*) -> void* {
            d_go_f.wait();
            return 0;
        }, &d_destroyed));
        ref->Run(CThread::fRunDetach);
    }
    EXPECT_FALSE(d_destroyed.load());
    d_go.set_value();
    // A detached thread cannot be joined, so its end is awaited by polling. The wait also keeps
    // the flag, a local variable, alive until the destructor has written to it.
    EXPECT_TRUE(WaitFor([&] { return d_destroyed.load(); }));
}

// Follows the references one by one: two after Run (t and the thread itself), three after
// AddReference, two after Reset, one after Detach and none after RemoveReference, which destroys
// the object.
TEST(Thread, DetachAfterEndReleasesAtOnce)
{
    std::atomic<bool> destroyed(false);
    int before = CThread::GetThreadsCount();
    CRef<CTestThread> t(new CTestThread(0, &destroyed));
    t->Run();
    // The count falls back when the thread has ended. Detach must find it ended, as otherwise the
    // self-reference would stay until the thread finished.
    ASSERT_TRUE(WaitFor([&] { return CThread::GetThreadsCount() == before; }));
    CTestThread* raw = t.GetPointer();
    raw->AddReference();
    t.Reset();           // the self-reference and ours keep it
    EXPECT_FALSE(destroyed.load());
    raw->Detach();       // ended: the self-reference goes now
    EXPECT_FALSE(destroyed.load());
    raw->RemoveReference();
    EXPECT_TRUE(destroyed.load());
}

// Discard gives up a thread that was never started. Its result tells whether that was allowed, not
// whether the object was destroyed.
TEST(Thread, Discard)
{
    std::atomic<bool> destroyed(false);
    // No reference is ever taken, so Discard destroys the object and the pointer must not be used
    // again.
    CTestThread* never = new CTestThread(0, &destroyed);
    EXPECT_TRUE(never->Discard());
    EXPECT_TRUE(destroyed.load());

    // Still referenced elsewhere: not destroyed.
    std::atomic<bool> kept(false);
    CRef<CTestThread> held(new CTestThread(0, &kept));
    EXPECT_TRUE(held->Discard());
    EXPECT_FALSE(kept.load());

    CRef<CTestThread> started(new CTestThread(0));
    started->Run();
    // Once Run was called Discard refuses, and the thread still has to be joined as usual.
    EXPECT_FALSE(started->Discard());
    started->Join();
}

TEST(Thread, CurrentThreadName)
{
    std::string name;
    CRef<CTestThread> t(new CTestThread([&](CTestThread*) -> void* {
        // Linux keeps 15 characters of a thread name plus the closing zero, so the 22 characters
        // given here are cut to "search-volume-w".
        CThread::SetCurrentThreadName(CTempString("search-volume-worker-7"));
        char buf[32] = {0};
        // Reads the name of the calling thread, so it has to be called in the body. The kernel
        // writes at most 16 bytes, which the buffer holds.
        prctl(PR_GET_NAME, (unsigned long) buf, 0, 0, 0);
        name = buf;
        return 0;
    }));
    t->Run();
    t->Join();
    EXPECT_EQ("search-volume-w", name);
}


TEST(Thread, EscapingExceptionsAreReported)
{
    struct SCase {
        const char* name;
        // An empty function means that nothing is thrown at that place.
        std::function<void()> main_throw, exit_throw;
        int subcode;
        std::string text;   // expected start of the post
    };
    const std::string kMain = "CThread::Wrapper: CThread::Main() failed";
    const std::string kExit = "CThread::Wrapper: CThread::OnExit() failed";
    // Exceptions from Main are posted with subcode 2 and those from OnExit with 4. The row for the
    // library's own exception gives only the first part of the text, without the brackets the
    // others have.
    const SCase cases[] = {
        {"std", [] { throw std::runtime_error("boom"); }, 0, 2,
         "[" + kMain + "] Exception: boom"},
        {"unknown", [] { throw 5; }, 0, 2, "[" + kMain + "] Unknown exception"},
        {"core", [] { VORN_THROW(CCoreException, eCore, "core boom"); }, 0, 2,
         kMain},
        {"on exit", 0, [] { throw std::logic_error("late"); }, 4,
         "[" + kExit + "] Exception: late"},
    };
    class CThrowing : public CTestThread {
    public:
        // The lambda captures the parameter and not m_Case, because the base class is built before
        // that member is set. It refers to the row in the table, which outlives the joined thread.
        CThrowing(const SCase& c)
            : CTestThread([&c](CTestThread*) -> void* {
                  if (c.main_throw) c.main_throw();
                  return 0;
              }), m_Case(c) {}
        const SCase& m_Case;
    protected:
        void OnExit(void) override
        {
            // The base version goes first, so the flag is set even when the next line throws.
            CTestThread::OnExit();
            if (m_Case.exit_throw) m_Case.exit_throw();
        }
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SCaptured> posts;
        CRef<CThrowing> t(new CThrowing(c));
        {
            // The capture covers just the life of the thread. Join comes before the posts are
            // read, so whatever the thread posted is already there.
            CDiagCapture capture;
            t->Run();
            t->Join();
            posts = capture.Posts();
        }
        // Also holds for the rows where Main threw: OnExit still gets its turn.
        EXPECT_TRUE(t->m_OnExitRan);
        const SCaptured* post = FindPost(posts, c.text);
        ASSERT_NE(nullptr, post);
        EXPECT_EQ(eDiag_Error, post->severity);
        EXPECT_EQ(117, post->err_code);
        EXPECT_EQ(c.subcode, post->err_subcode);
    }
}

TEST(Thread, MainThreadCannotChange)
{
    CDiagCapture capture;
    CThread::InitializeMainThreadId();     // the main thread again: silent
    std::thread t([] { CThread::InitializeMainThreadId(); });
    t.join();
    auto posts = capture.Posts();
    // Exactly one post proves both halves: the repeated call in the main thread stayed silent and
    // the foreign one was reported.
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(eDiag_Error, posts[0].severity);
    EXPECT_EQ("Can not change main thread ID", posts[0].text);
    EXPECT_TRUE(CThread::IsMain());
    EXPECT_EQ(0u, CThread::GetSelf());
}


/////////////////////////////////////////////////////////////////////////////
// Thread-local storage

namespace {

struct SCleanupLog {
    // The two lists run in parallel: threads[i] is the number of the thread that made calls[i].
    // There is no lock, so only one thread may write to a log at a time.
    std::vector<std::pair<int*, void*>> calls;
    std::vector<CThread::TID> threads;
};

// The data is the address of a pointer to the log, not of the log itself. Two such pointer
// variables give two different data values that lead to the same log, so a test can tell which one
// was handed over.
void LogCleanup(int* value, void* data)
{
    SCleanupLog* log = *reinterpret_cast<SCleanupLog**>(data);
    log->calls.emplace_back(value, data);
    log->threads.push_back(CThread::GetSelf());
}

// A TLS object that tells when it is destroyed, and exposes destruction.
class CProbeTls : public CTls<int>
{
public:
    explicit CProbeTls(std::atomic<bool>* destroyed = 0)
        : m_Destroyed(destroyed) {}
    using CTlsBase::x_Destroy;
protected:
    ~CProbeTls() override { if (m_Destroyed) *m_Destroyed = true; }
private:
    std::atomic<bool>* m_Destroyed;
};

} // namespace

TEST(Tls, StoreResetAndCleanup)
{
    CRef<CProbeTls> tls(new CProbeTls);
    EXPECT_EQ(nullptr, tls->GetValue());
    tls->ResetValue();                    // no record: nothing happens

    SCleanupLog log;
    SCleanupLog* log_ptr = &log;
    void* data1 = &log_ptr;
    SCleanupLog* log_ptr2 = &log;
    void* data2 = &log_ptr2;
    int a = 1, b = 2;

    // The test's own reference is the only one as long as no thread has stored a value.
    EXPECT_TRUE(tls->ReferencedOnlyOnce());   // the set was not touched

    // Null is stored (a record: the thread's set now holds the object), and
    // its reset calls no cleanup.
    tls->SetValue(0, LogCleanup, data1);
    EXPECT_FALSE(tls->ReferencedOnlyOnce());
    tls->ResetValue();
    // The reset drops the record and with it the reference that the thread's set held.
    EXPECT_TRUE(tls->ReferencedOnlyOnce());
    EXPECT_TRUE(log.calls.empty());

    tls->SetValue(&a, LogCleanup, data1);
    tls->SetValue(&a, LogCleanup, data2);  // same value: no cleanup
    EXPECT_TRUE(log.calls.empty());

    int* seen_in_cleanup = 0;
    // The cleanup below is a lambda without captures, so it reaches the object and the result
    // through statics.
    static CProbeTls* s_Tls;
    s_Tls = tls.GetPointer();
    static int** s_Seen;
    s_Seen = &seen_in_cleanup;
    // Replacing the value runs the cleanup of the old one, &a, so this lambda itself is not called
    // before &b is replaced in turn.
    tls->SetValue(&b, [](int* v, void* d) {
        *s_Seen = s_Tls->GetValue();
        LogCleanup(v, d);
    }, data1);
    // The old value's cleanup is the one given last with it (data2).
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ(&a, log.calls[0].first);
    EXPECT_EQ(data2, log.calls[0].second);
    EXPECT_EQ(&b, tls->GetValue());

    // Runs the lambda for &b, which makes the second log entry, and stores &a with no cleanup at
    // all.
    tls->SetValue(&a, 0, 0);
    EXPECT_EQ(&b, seen_in_cleanup);       // old value still visible then
    EXPECT_EQ(2u, log.calls.size());
    tls->ResetValue();                    // no cleanup function now
    EXPECT_EQ(2u, log.calls.size());
    EXPECT_EQ(nullptr, tls->GetValue());

    tls->SetValue(&a, LogCleanup, data1);
    tls->x_Destroy();                     // cleans the value
    EXPECT_EQ(3u, log.calls.size());
    tls->SetValue(&b, LogCleanup, data1); // ignored after destruction
    EXPECT_EQ(nullptr, tls->GetValue());
    EXPECT_EQ(3u, log.calls.size());

    // The key number is no longer ours: destroying the object later must
    // not delete any key (a stale number, or 0, belongs to someone else).
    pthread_key_t other;
    // The system may hand out the number that x_Destroy has just given up, so a second delete by
    // the object would hit this key.
    ASSERT_EQ(0, pthread_key_create(&other, 0));
    const pthread_key_t probes[] = {other, 0};
    tls.Reset();
    for (pthread_key_t key : probes) {
        // Writing back the value just read changes nothing, but gives an error if the key no
        // longer exists.
        void* old_value = pthread_getspecific(key);
        EXPECT_EQ(0, pthread_setspecific(key, old_value)) << key;
    }
    EXPECT_EQ(0, pthread_key_delete(other));
}

TEST(Tls, ThreadEndCleansAllValuesInThatThread)
{
    CRef<CProbeTls> tls[3] = {CRef<CProbeTls>(new CProbeTls),
                              CRef<CProbeTls>(new CProbeTls),
                              CRef<CProbeTls>(new CProbeTls)};
    SCleanupLog log;
    SCleanupLog* log_ptr = &log;
    static int values[3];
    CRef<CTestThread> t(new CTestThread([&](CTestThread*) -> void* {
        for (int i = 0; i < 3; ++i) {
            tls[i]->SetValue(&values[i], LogCleanup, &log_ptr);
        }
        return 0;
    }));
    t->Run();
    t->Join();
    // Join must not return before the cleanups have run, so the log is read without further
    // waiting.
    ASSERT_EQ(3u, log.calls.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->m_Self, log.threads[i]);
    }
    // Each value once, whatever the order.
    std::vector<int*> seen;
    for (auto& c : log.calls) seen.push_back(c.first);
    // The elements of one array have rising addresses, so the expected list is already in sorted
    // order.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<int*>{&values[0], &values[1], &values[2]}), seen);
    // The main thread's own values were not touched.
    for (auto& x : tls) EXPECT_EQ(nullptr, x->GetValue());
}

TEST(Tls, ReleasedObjectLivesUntilThreadValuesAreCleared)
{
    std::atomic<bool> destroyed(false);
    CRef<CProbeTls> owner(new CProbeTls(&destroyed));
    CProbeTls* tls = owner.GetPointer();
    std::promise<void> stored, go;
    std::shared_future<void> go_f = go.get_future().share();
    static int value;
    // The future is copied into the body, while the raw pointer, the promise and the value are
    // reached from the outer scope, which Join keeps alive.
    CRef<CTestThread> t(new CTestThread([&, go_f](CTestThread*) -> void* {
        tls->SetValue(&value);
        stored.set_value();
        go_f.wait();
        return 0;
    }));
    t->Run();
    // The owner may be reset only after the value is stored, since the store is what makes the
    // thread's set hold the object.
    stored.get_future().wait();
    owner.Reset();                 // the thread's set still holds it
    EXPECT_FALSE(destroyed.load());
    go.set_value();
    t->Join();
    // No polling is needed: the set is cleared before Join returns.
    EXPECT_TRUE(destroyed.load());
}

TEST(Tls, ForeignThreadValuesAreCleanedBySystemHook)
{
    std::atomic<bool> destroyed(false);
    CRef<CProbeTls> owner(new CProbeTls(&destroyed));
    CProbeTls* tls = owner.GetPointer();
    std::atomic<int> cleaned(0);
    static std::atomic<int>* s_Cleaned;
    s_Cleaned = &cleaned;
    static int value;
    // A std::thread does not pass through the wrapper that runs a CThread, so its values can only
    // be cleaned by what the system calls when the thread ends.
    std::thread t([&] {
        tls->SetValue(&value, [](int*, void*) { ++*s_Cleaned; });
    });
    t.join();
    EXPECT_EQ(1, cleaned.load());
    EXPECT_FALSE(destroyed.load());
    owner.Reset();                 // the foreign thread's set let it go
    EXPECT_TRUE(destroyed.load());
}

TEST(Tls, CleanupMayStoreIntoAnotherTls)
{
    CRef<CProbeTls> first(new CProbeTls), second(new CProbeTls);
    static CProbeTls* s_Second;
    s_Second = second.GetPointer();
    static std::atomic<int> second_cleaned;
    // Set here and not only at its definition, because a static keeps its value when the test is
    // repeated in one process.
    second_cleaned = 0;
    static int v1, v2;
    CRef<CTestThread> t(new CTestThread([&](CTestThread*) -> void* {
        // The store into the second object happens while the thread's values are already being
        // cleaned. A count of 0 at the end would mean that the late value was lost, and 2 that it
        // was cleaned twice.
        first->SetValue(&v1, [](int*, void*) {
            s_Second->SetValue(&v2, [](int*, void*) { ++second_cleaned; });
        });
        return 0;
    }));
    t->Run();
    t->Join();                     // no deadlock, and the late value is cleaned
    EXPECT_EQ(1, second_cleaned.load());
}

// A cleanup at a thread's end waits for a lock that another thread holds
// while it stores a value of its own: the cleanup must not hold anything
// the store needs.
TEST(Tls, CleanupWaitingForAStoringThreadDoesNotDeadlock)
{
    CRef<CProbeTls> first(new CProbeTls), second(new CProbeTls);
    static std::mutex s_Lock;
    static std::atomic<bool> s_Held, s_CleanupStarted, s_CleanupGotLock;
    s_Held = s_CleanupStarted = s_CleanupGotLock = false;
    static int v1, v2;

    // The order is forced by flags: the storer takes the lock, the thread then ends and enters its
    // cleanup, and only then does the storer store its value and release the lock.
    std::thread storer([&] {
        std::lock_guard<std::mutex> hold(s_Lock);
        s_Held = true;
        EXPECT_TRUE(WaitFor([] { return s_CleanupStarted.load(); }));
        second->SetValue(&v2);
        second->ResetValue();
    });
    CRef<CTestThread> t(new CTestThread([&](CTestThread*) -> void* {
        // The thread must not end before the lock is taken, or its cleanup would find it free and
        // prove nothing.
        EXPECT_TRUE(WaitFor([] { return s_Held.load(); }));
        first->SetValue(&v1, [](int*, void*) {
            s_CleanupStarted = true;
            // Bounded, so a regression fails instead of hanging.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while ( !s_CleanupGotLock  &&  std::chrono::steady_clock::now() < until ) {
                // A plain lock() could not be bounded. If the store were blocked by the cleanup,
                // this loop would give up after three seconds and leave the flag false.
                if (s_Lock.try_lock()) {
                    s_CleanupGotLock = true;
                    s_Lock.unlock();
                } else {
                    sched_yield();
                }
            }
        });
        return 0;
    }));
    t->Run();
    t->Join();
    storer.join();
    EXPECT_TRUE(s_CleanupGotLock.load());
}

// What a cleanup throws at a thread's end is posted; the other values are
// still cleaned and the process goes on.
TEST(Tls, ThrowingCleanupAtThreadEndIsPosted)
{
    CDiagCapture capture;
    CRef<CProbeTls> first(new CProbeTls), second(new CProbeTls);
    static std::atomic<int> s_Cleaned;
    s_Cleaned = 0;
    static int v1, v2;
    CRef<CTestThread> t(new CTestThread([&](CTestThread*) -> void* {
        // One cleanup throws an int and the other a standard exception, as the two are posted with
        // different texts.
        first->SetValue(&v1, [](int*, void*) { ++s_Cleaned; throw 42; });
        second->SetValue(&v2, [](int*, void*) {
            ++s_Cleaned;
            throw std::runtime_error("cleanup broke");
        });
        return 0;
    }));
    t->Run();
    t->Join();
    // Each cleanup counts before it throws, so 2 shows that neither exception kept the other value
    // from being cleaned.
    EXPECT_EQ(2, s_Cleaned.load());
    auto posts = capture.Posts();
    const SCaptured* unknown = FindPost(
        posts, "CUsedTlsBases::ClearAll: error cleaning thread values: unknown exception");
    const SCaptured* known = FindPost(
        posts, "CUsedTlsBases::ClearAll: error cleaning thread values: cleanup broke");
    ASSERT_NE(nullptr, unknown);
    ASSERT_NE(nullptr, known);
    EXPECT_EQ(eDiag_Error, unknown->severity);
    EXPECT_EQ(117, unknown->err_code);
    EXPECT_EQ(5, unknown->err_subcode);
}

namespace {
// Ends the process while a detached thread is still cleaning its values:
// the cleanup goes on after the exit destruction has passed the level of
// the thread-value holder, stores another value, and the thread must
// still clean that one in its own end, not leave it to a holder made anew.
std::atomic<bool> s_LateReached(false);
void s_WaitForThreads(int&)
{
    // Set before waiting: the detached thread's cleanup waits for this flag, so the other order
    // would use up the whole bound.
    s_LateReached = true;
    // Bounded: the exit must not hang on a thread that never ends.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (CThread::GetThreadsCount() > 0
           &&  std::chrono::steady_clock::now() < until) {
        sched_yield();
    }
    std::fprintf(stderr, "threads left at exit: %d\n", CThread::GetThreadsCount());
}
// The life span puts this object's cleanup late in the exit destruction, after that of the
// thread-value holder. The integer itself is never used.
CSafeStatic<int> s_LateWaiter([] { return new int(0); }, s_WaitForThreads,
                              CSafeStaticLifeSpan(CSafeStaticLifeSpan::eLifeSpan_Longest,
                                                  4000));

// The thread stores a value and ends; its cleanup then waits until the exit, started here
// meanwhile, has reached s_WaitForThreads. After that it compares its set with the one it started
// with and stores one more value.
void s_ExitWithEndingDetachedThread(void)
{
    // Creates the object now, so that there is something to clean up at exit.
    s_LateWaiter.Get();
    // Kept for good: ordinary statics are gone by the time they are used.
    static CProbeTls* s_Tls = new CProbeTls;
    static CProbeTls* s_LateTls = new CProbeTls;
    s_Tls->AddReference();
    s_LateTls->AddReference();
    static int value, late_value;
    static std::atomic<bool> s_Stored(false);
    static CUsedTlsBases* s_Set = 0;
    CRef<CTestThread> t(new CTestThread([](CTestThread*) -> void* {
        s_Set = &CUsedTlsBases::GetUsedTlsBases();
        s_Tls->SetValue(&value, [](int*, void*) {
            // Waits at most 3000 times one millisecond, about three seconds, for the exit to get
            // far enough.
            for (int i = 0;  i < 3000  &&  !s_LateReached;  ++i) {
                usleep(1000);
            }
            // Still this thread's own set, not one made anew for it.
            std::fprintf(stderr, "%s set\n",
                         &CUsedTlsBases::GetUsedTlsBases() == s_Set ? "same" : "new");
            s_LateTls->SetValue(&late_value, [](int*, void*) {
                std::fprintf(stderr, "late value cleaned\n");
            });
        });
        s_Stored = true;
        return 0;
    }));
    t->Run(CThread::fRunDetach);
    // The exit may start only after the value is in place; otherwise there might be no cleanup to
    // overlap with it.
    WaitFor([] { return s_Stored.load(); });
    std::exit(0);
}
}

TEST(ThreadDeathTest, ExitWhileDetachedThreadCleansUp)
{
    vorn_test::FreshProcessDeathTests();
    // The pattern fixes the order as well: the late value is cleaned before the exit sees the
    // count at zero.
    EXPECT_EXIT(s_ExitWithEndingDetachedThread(), ::testing::ExitedWithCode(0),
                "same set\nlate value cleaned\nthreads left at exit: 0");
}

TEST(Tls, StaticTlsAndMainThreadValuesCleanedAtExit)
{
    static CStaticTls<int> s_Tls;
    static int value = 42;
    EXPECT_EQ(nullptr, s_Tls.GetValue());
    s_Tls.SetValue(&value);
    EXPECT_EQ(&value, s_Tls.GetValue());
    // Starts as the main thread's value, so null afterwards shows that the other thread read its
    // own, empty slot.
    int* in_thread = &value;
    std::thread t([&] { in_thread = s_Tls.GetValue(); });
    t.join();
    EXPECT_EQ(nullptr, in_thread);
    s_Tls.ResetValue();

    // Runs in a child process, because the cleanup to be seen happens only when the process exits.
    // The 0 it prints is the main thread's number.
    EXPECT_EXIT({
        static CStaticTls<int> s_ExitTls;
        static int exit_value;
        s_ExitTls.SetValue(&exit_value, [](int*, void*) {
            std::fprintf(stderr, "main value cleaned in %u\n",
                         CThread::GetSelf());
        });
        std::exit(0);
    }, ::testing::ExitedWithCode(0), "main value cleaned in 0");
}
