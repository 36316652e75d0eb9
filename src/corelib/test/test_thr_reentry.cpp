#include <corelib/vornthr.hpp>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace vorn;

namespace {

// A hang here would block the whole test run: report and leave at once.
void FailHung(const char* what)
{
    std::fprintf(stderr, "hung: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// A thread whose destructor uses the thread class again, as an owner that
// joins its own child threads on destruction does.
class CDtorUsesThreadClass : public CThread
{
public:
    explicit CDtorUsesThreadClass(std::atomic<bool>* destroyed)
        : m_Destroyed(destroyed) {}
protected:
    ~CDtorUsesThreadClass() override
    {
        (void)GetThreadsCount();
        *m_Destroyed = true;
    }
    void* Main(void) override { return 0; }
private:
    std::atomic<bool>* m_Destroyed;
};

} // namespace


TEST(ThreadReentry, LastReferenceDroppedByJoinMayUseThreadClass)
{
    std::atomic<bool> destroyed(false);
    auto joined = std::async(std::launch::async, [&destroyed] {
        CDtorUsesThreadClass* thr = new CDtorUsesThreadClass(&destroyed);
        thr->Run();
        thr->Join();   // drops the only reference
    });
    if (joined.wait_for(std::chrono::seconds(10))
        != std::future_status::ready) {
        FailHung("Join destroying its thread object");
    }
    joined.get();
    EXPECT_TRUE(destroyed);
}

TEST(ThreadReentry, DetachedThreadEndMayUseThreadClassInDestructor)
{
    std::atomic<bool> destroyed(false);
    CDtorUsesThreadClass* thr = new CDtorUsesThreadClass(&destroyed);
    thr->Run(CThread::fRunDetach);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ( !destroyed ) {
        if (std::chrono::steady_clock::now() > until) {
            FailHung("detached thread destroying itself");
        }
        sched_yield();
    }
    // The thread may still be finishing its end; the counter must come
    // back to zero without anybody waiting on a stuck mutex.
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CThread::GetThreadsCount() != 0) {
        if (std::chrono::steady_clock::now() > until) {
            FailHung("thread counter");
        }
        sched_yield();
    }
}

TEST(ThreadReentry, DiscardMayUseThreadClassInDestructor)
{
    std::atomic<bool> destroyed(false);
    auto discarded = std::async(std::launch::async, [&destroyed] {
        CDtorUsesThreadClass* thr = new CDtorUsesThreadClass(&destroyed);
        return thr->Discard();
    });
    if (discarded.wait_for(std::chrono::seconds(10))
        != std::future_status::ready) {
        FailHung("Discard destroying its thread object");
    }
    EXPECT_TRUE(discarded.get());
    EXPECT_TRUE(destroyed);
}

namespace {
class CRunsMain : public CThread
{
public:
    std::atomic<bool> m_Ran{false};
protected:
    void* Main(void) override { m_Ran = true; return 0; }
};
} // namespace

// A text that is no flag value must not take the process down with the
// first thread that starts.
TEST(ThreadReentry, BadCatchParameterTextDoesNotEndProcess)
{
    setenv("THREAD_CATCH_UNHANDLED_EXCEPTIONS", "on", 1);
    CRef<CRunsMain> thr(new CRunsMain);
    thr->Run();
    thr->Join();
    unsetenv("THREAD_CATCH_UNHANDLED_EXCEPTIONS");
    EXPECT_TRUE(thr->m_Ran);
}

#include <corelib/vorn_param.hpp>

VORN_PARAM_DECL(std::string, RevTest, Text);
VORN_PARAM_DEF(std::string, RevTest, Text, "short");
typedef VORN_PARAM_TYPE(RevTest, Text) TRevText;

// Until the value is final every Get rewrites the object's value under the
// parameter's lock; a copy made meanwhile must not read it unlocked.
TEST(ParamCopy, CopyWhileAnotherThreadReads)
{
    const std::string kLong(200, 'x');
    TRevText shared(eParamCache_Lazy);
    std::atomic<bool> stop(false);
    std::thread writer([&] {
        for (int i = 0;  !stop;  ++i) {
            TRevText::SetDefault(i % 2 ? kLong : std::string("s"));
            (void)shared.Get();
        }
    });
    for (int i = 0;  i < 20000;  ++i) {
        TRevText copy(shared);
        TRevText assigned(eParamCache_Lazy);
        assigned = shared;
        std::string v = copy.Get();
        EXPECT_TRUE(v == kLong  ||  v == "s"  ||  v == "short") << v;
    }
    stop = true;
    writer.join();
}
