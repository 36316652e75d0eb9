/*
 * Checks when safe statics build their objects, in which order they are destroyed at exit, and
 * what happens when creation or cleanup fails. Exit behaviour is observed through death tests: a
 * child process touches some file-level safe statics and calls exit, and the parent matches the
 * exit code and the text printed to standard error. Objects are built on first access, so each
 * child sees only the cleanups of the statics it touched. The remaining tests run in-process and
 * use placement new on zero-filled buffers where they must control construction and destruction
 * themselves.
 */
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornthr.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

using vorn_test::CCaptureHandler;
using vorn_test::CDiagCapture;
using vorn_test::SCaptured;

/// Writes its name to standard error when cleaned up.
struct SNoisy {
    explicit SNoisy(const char* name) : m_Name(name) {}
    // Only the pointer is kept; the names passed in are string literals, which stay valid
    // throughout exit.
    const char* m_Name;
};
void s_PrintCleanup(SNoisy& obj) { fprintf(stderr, "[%s]", obj.m_Name); }

typedef CSafeStaticLifeSpan TSpan;

// Exit order: by level, and within a level newest safe static first.
CSafeStatic<SNoisy> s_Default([] { return new SNoisy("default"); }, s_PrintCleanup);
// Shares its level with s_SameNew. It is declared first and so gets the lower creation order,
// which puts its cleanup after that of s_SameNew.
CSafeStatic<SNoisy> s_SameOld([] { return new SNoisy("same-old"); }, s_PrintCleanup,
                              TSpan(TSpan::eLifeSpan_Normal));
CSafeStatic<SNoisy> s_SameNew([] { return new SNoisy("same-new"); }, s_PrintCleanup,
                              TSpan(TSpan::eLifeSpan_Normal));
CSafeStatic<SNoisy> s_Longest([] { return new SNoisy("longest"); }, s_PrintCleanup,
                              TSpan(TSpan::eLifeSpan_Longest));
CSafeStatic<SNoisy> s_Long([] { return new SNoisy("long"); }, s_PrintCleanup,
                           TSpan(TSpan::eLifeSpan_Long));

// A cleanup that uses a safe static destroyed earlier in the same pass.
struct SRebuilt {
    SRebuilt(void)  { fprintf(stderr, "[B+]"); }
    ~SRebuilt(void) { fprintf(stderr, "[B-]"); }
};
// The short level is destroyed before the long level of s_A, so this object is already gone when
// s_CleanupA asks for it.
CSafeStatic<SRebuilt> s_B{TSpan(TSpan::eLifeSpan_Short)};
// Get() on the destroyed static builds a new SRebuilt, which then needs another destruction pass.
void s_CleanupA(SNoisy&) { fprintf(stderr, "[A-]"); s_B.Get(); }
CSafeStatic<SNoisy> s_A([] { return new SNoisy("A"); }, s_CleanupA,
                        TSpan(TSpan::eLifeSpan_Long));

// Ends the process from the last pass with a code telling whether the
// child-thread report was posted.
CCaptureHandler* s_ExitHandler = 0;
void s_ExitWithReport(SNoisy&)
{
    bool posted = false;
    // All fields must match, text included, so an unrelated message cannot pass for the
    // child-thread report. The count of 1 is the one CSleeper started by s_ExitWithChildThread.
    for (const SCaptured& p : s_ExitHandler->Snapshot()) {
        if (p.err_code == 104  &&  p.err_subcode == 1  &&  p.severity == eDiag_Error  &&
            p.text == "On static data destruction, child thread(s) still running: 1") {
            posted = true;
        }
    }
    // _exit ends the process at once from inside exit processing and sets a code that the parent
    // can tell apart from the 0 given to exit().
    _exit(posted ? 3 : 4);
}
// The adjustment of 100 puts this static above the plain longest level, so the report has been
// posted, if at all, by the time it is cleaned up.
CSafeStatic<SNoisy> s_ExitReporter([] { return new SNoisy("exit"); }, s_ExitWithReport,
                                   TSpan(TSpan::eLifeSpan_Longest, 100));

// Cleanups that throw, at each kind of exit destruction: the registry's
// passes and a safe static's own destructor (the shortest level).
void s_ThrowingCleanup(SNoisy&) { throw std::runtime_error("cleanup broke"); }
// An int carries no message, so the posted text can only speak of an unknown exception.
void s_ThrowingUnknown(SNoisy&) { throw 42; }
CSafeStatic<SNoisy> s_Throwing([] { return new SNoisy("throwing"); }, s_ThrowingCleanup,
                               TSpan(TSpan::eLifeSpan_Normal));
// The short level comes before the normal level of s_Throwing, which fixes the order of the two
// error messages expected at exit.
CSafeStatic<SNoisy> s_ThrowingOther([] { return new SNoisy("other"); }, s_ThrowingUnknown,
                                    TSpan(TSpan::eLifeSpan_Short));
CSafeStatic<SNoisy> s_ThrowingOwn([] { return new SNoisy("own"); }, s_ThrowingCleanup,
                                  TSpan(TSpan::eLifeSpan_Min));

// Main loops forever, so the thread is certain to be still running when exit() begins.
class CSleeper : public CThread
{
protected:
    void* Main(void) override
    {
        for (;;) {
            usleep(1000);
        }
        return 0;
    }
};

void s_ExitWithChildThread(bool check)
{
    // Allocated on the heap and not deleted here, so that s_ExitWithReport can still read it
    // during exit.
    s_ExitHandler = new CCaptureHandler;
    SetDiagHandler(s_ExitHandler, false);
    // The first access creates the object whose cleanup picks the exit code; without it the child
    // would end with 0.
    s_ExitReporter.Get();
    if ( !check ) {
        CSafeStaticGuard::DisableChildThreadsCheck();
    }
    CRef<CThread> thread(new CSleeper);
    // exit() does not unwind the stack, so `thread` keeps its reference while the static data is
    // being destroyed.
    thread->Run();
    exit(0);
}

/// Zero-filled storage for a safe static outside static storage.
template <class TSafeStatic>
struct SZeroed {
    alignas(TSafeStatic) unsigned char m_Bytes[sizeof(TSafeStatic)];
    // Static storage is zeroed before any constructor runs; this gives a buffer on the stack the
    // same starting state.
    SZeroed(void) { memset(m_Bytes, 0, sizeof(m_Bytes)); }
    void* Place(void) { return m_Bytes; }
};

// Counts constructions and yields in the middle of one, which gives other threads a chance to
// reach Get() while the object is half built.
struct SSlow {
    static std::atomic<int> sm_Built;
    SSlow(void)
    {
        ++sm_Built;
        std::this_thread::yield();
    }
};
std::atomic<int> SSlow::sm_Built(0);

typedef CSafeStatic<std::string> TStrStatic;
// Not inlined, so that the access and the later construction stay in separate functions, as they
// would in separate modules.
__attribute__((noinline)) void s_UseEarly(void* storage)
{
    // No constructor has run on this storage yet; Get() has to work from the zero bytes alone.
    reinterpret_cast<TStrStatic*>(storage)->Get() = "early";
}
__attribute__((noinline)) void s_ConstructLate(void* storage)
{
    new (storage) TStrStatic(TSpan(TSpan::eLifeSpan_Long));
}

int s_Created = 0;
int s_CleanedUp = 0;

class CObj : public CObject
{
public:
    // Number of CObj instances alive, which shows whether a safe static really dropped its object.
    static int sm_Live;
    CObj(void)  { ++sm_Live; }
    ~CObj(void) override { --sm_Live; }
};
int CObj::sm_Live = 0;

} // namespace


TEST(CSafeStaticDeathTest, ExitOrderByLevelThenNewestFirst)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The access order differs from the exit order on purpose. s_SameNew is accessed before
    // s_SameOld and is still cleaned first, so "newest" refers to the construction of the safe
    // static and not to that of its object.
    EXPECT_EXIT({
        s_Long.Get();
        s_SameNew.Get();
        s_Longest.Get();
        s_SameOld.Get();
        s_Default.Get();
        exit(0);
    }, ::testing::ExitedWithCode(0),
        "\\[default\\].*\\[same-new\\].*\\[same-old\\].*\\[long\\].*\\[longest\\]");
}

TEST(CSafeStaticDeathTest, CleanupRebuildsDestroyedStaticForNextPass)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Trace: s_B.Get() prints [B+]; the first pass destroys s_B with [B-] and then runs
    // s_CleanupA, which prints [A-] and rebuilds s_B with [B+]; the next pass prints the final
    // [B-].
    EXPECT_EXIT({
        s_A.Get();
        s_B.Get();
        exit(0);
    }, ::testing::ExitedWithCode(0), "\\[B\\+\\]\\[B-\\]\\[A-\\]\\[B\\+\\]\\[B-\\]");
}

TEST(CSafeStaticDeathTest, ThrowingCleanupIsPostedAndExitGoesOn)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // s_ThrowingOther fails first, then s_Throwing. The closing [long] proves that the pass went
    // on to later levels after both exceptions.
    EXPECT_EXIT({
        s_ThrowingOwn.Get();
        s_Long.Get();
        s_Throwing.Get();
        s_ThrowingOther.Get();
        exit(0);
    }, ::testing::ExitedWithCode(0),
        "\\(104\\.2\\) CSafeStatic: cleanup failed: unknown exception.*"
        "\\(104\\.2\\) CSafeStatic: cleanup failed: cleanup broke.*\\[long\\]");
    // Only s_ThrowingOwn is accessed here, so the message must come from its own cleanup.
    EXPECT_EXIT({
        s_ThrowingOwn.Get();
        exit(0);
    }, ::testing::ExitedWithCode(0), "CSafeStatic: cleanup failed: cleanup broke");
}

TEST(CSafeStaticDeathTest, ChildThreadsAtExit)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Code 3 means the report was posted, 4 that it was not, as expected with the check disabled.
    // The empty pattern accepts whatever output there is, so the exit code alone decides.
    EXPECT_EXIT(s_ExitWithChildThread(true), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(s_ExitWithChildThread(false), ::testing::ExitedWithCode(4), "");
}

TEST(CSafeStatic, LifeSpanLevels)
{
    // The adjustment is added to the base level: 10000 + 4999 gives 14999 silently, while 5000
    // draws a warning but is still applied, giving 15000. The minimum level ignores adjustments
    // and stays at INT_MIN.
    struct {
        TSpan::ELifeSpan span;
        int  adjust;
        int  level;
        bool warned;
    } cases[] = {
        { TSpan::eLifeSpan_Long,     1,     10001,   false },
        { TSpan::eLifeSpan_Long,     4999,  14999,   false },
        { TSpan::eLifeSpan_Long,     5000,  15000,   true  },
        { TSpan::eLifeSpan_Normal,   -5000, -5000,   true  },
        { TSpan::eLifeSpan_Min,      5000,  INT_MIN, false },
        { TSpan::eLifeSpan_Min,      -7,    INT_MIN, false },
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a warning from one row is not counted in the next.
        CDiagCapture capture(eDiag_Info);
        TSpan span(c.span, c.adjust);
        EXPECT_EQ(c.level, span.GetLifeSpan());
        if (c.warned) {
            ASSERT_EQ(1u, capture.Posted().size());
            EXPECT_EQ(eDiag_Warning, capture.Posted()[0].severity);
            EXPECT_EQ(104, capture.Posted()[0].err_code);
            EXPECT_EQ(1, capture.Posted()[0].err_subcode);
            EXPECT_EQ("CSafeStaticLifeSpan level adjustment out of range: " +
                      std::to_string(c.adjust), capture.Posted()[0].text);
        } else {
            EXPECT_TRUE(capture.Posted().empty()) << c.adjust;
        }
    }
    EXPECT_EQ(INT_MIN, TSpan::GetDefault().GetLifeSpan());
}

TEST(CSafeStatic, ConcurrentFirstAccessBuildsOne)
{
    static CSafeStatic<SSlow> s_Slow;
    std::atomic<bool> go(false);
    std::vector<SSlow*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0;  i < 8;  ++i) {
        threads.emplace_back([&, i] {
            // Spins without yielding, so that the threads reach Get() as close together as
            // possible once `go` is set.
            while ( !go ) {}
            // Each thread writes its own element of a vector sized beforehand, so no lock is
            // needed.
            seen[i] = &s_Slow.Get();
        });
    }
    go = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(1, SSlow::sm_Built.load());
    for (SSlow* p : seen) {
        EXPECT_EQ(&s_Slow.Get(), p);
    }
}

TEST(CSafeStatic, CreateFailureLeavesItEmpty)
{
    typedef CSafeStatic<int> TIntStatic;
    static int s_Attempts = 0;
    static TIntStatic s_Failing([]() -> int* {
        // Only the first call fails; the second returns 7, which shows that a failed creation is
        // not remembered.
        if (++s_Attempts == 1) {
            VORN_THROW(CCoreException, eInvalidArg, "no int today");
        }
        return new int(7);
    }, 0);
    try {
        s_Failing.Get();
        ADD_FAILURE() << "no exception";
    } catch (const CCoreException& e) {
        // The creator's exception is wrapped: the outer message names the failed step, and the
        // original one is kept as the predecessor.
        EXPECT_EQ("CSafeStatic::Init: Register() failed", e.GetMsg());
        EXPECT_EQ(eDiag_Error, e.GetSeverity());
        ASSERT_TRUE(e.GetPredecessor());
        EXPECT_EQ("no int today", e.GetPredecessor()->GetMsg());
    }
    EXPECT_EQ(7, s_Failing.Get());   // tried again
    EXPECT_EQ(2, s_Attempts);

    static TIntStatic s_Foreign([]() -> int* { throw std::runtime_error("std"); }, 0);
    try {
        s_Foreign.Get();
        ADD_FAILURE() << "no exception";
    } catch (const CCoreException& e) {
        // An exception from outside the library is turned into a CCoreException as well, with the
        // general code eCore.
        EXPECT_EQ(CCoreException::eCore, e.GetErrCode());
        EXPECT_EQ("CSafeStatic::Init: Register() failed", e.GetMsg());
    }
}

TEST(CSafeStatic, FailedObjectReferenceIsRemoved)
{
    CObj::sm_Live = 0;
    static CObj* s_Made = 0;
    typedef CSafeStatic<CObj> TObjStatic;
    static int s_Calls = 0;
    static TObjStatic s_Obj([]() -> CObj* { ++s_Calls; return s_Made = new CObj; },
                            0, TSpan(TSpan::eLifeSpan_Min));
    // The object returned must be the very one the creator made, from a single call, and with no
    // reference besides the one held by the safe static.
    CObj& obj = s_Obj.Get();
    EXPECT_EQ(s_Made, &obj);
    EXPECT_TRUE(obj.ReferencedOnlyOnce());   // the safe static's reference
    EXPECT_EQ(1, s_Calls);
}

TEST(CSafeStatic, DestructorCleansDefaultLevel)
{
    // A default-level safe static is cleaned by its own destructor: callback
    // first, then the object (a CObject loses the static's reference).
    CObj::sm_Live = 0;
    s_Created = s_CleanedUp = 0;
    typedef CSafeStatic<CObj> TObjStatic;
    // A local buffer with placement new lets the test call the destructor itself. It works only
    // because this level is not left for the exit pass, when the buffer would be gone.
    SZeroed<TObjStatic> storage;
    TObjStatic* ss = new (storage.Place()) TObjStatic(
        []() -> CObj* { ++s_Created; return new CObj; },
        [](CObj& obj) { ++s_CleanedUp; EXPECT_EQ(1, CObj::sm_Live); (void)obj; });
    EXPECT_EQ(0, s_Created);          // built only on first access
    ss->Get();
    ss->Get();
    EXPECT_EQ(1, s_Created);
    ss->~TObjStatic();
    EXPECT_EQ(1, s_CleanedUp);
    EXPECT_EQ(0, CObj::sm_Live);

    typedef CSafeStaticRef<CObj> TRefStatic;
    SZeroed<TRefStatic> ref_storage;
    static int s_UserCleanups = 0;
    // No creator is passed here, so the static makes the CObj itself; the callback receives a void
    // pointer.
    TRefStatic* rs = new (ref_storage.Place()) TRefStatic([](void*) { ++s_UserCleanups; });
    EXPECT_TRUE(rs->Get().ReferencedOnlyOnce());
    rs->~TRefStatic();
    EXPECT_EQ(1, s_UserCleanups);
    EXPECT_EQ(0, CObj::sm_Live);
}

TEST(CSafeStatic, UsedBeforeConstructionKeepsObject)
{
    // Static initialisation of another module may reach a safe static
    // before its constructor ran.
    // Static storage: it stays registered for the exit pass.  Use and
    // construction happen in other functions, as in other modules.
    static SZeroed<TStrStatic> storage;
    s_UseEarly(storage.Place());
    s_ConstructLate(storage.Place());
    TStrStatic* late = reinterpret_cast<TStrStatic*>(storage.Place());
    // The late constructor must not reset the object pointer, or the string stored earlier would
    // be lost.
    EXPECT_EQ("early", late->Get());
    // The life span given to the constructor still takes effect although the object already
    // exists.
    EXPECT_EQ(TSpan::eLifeSpan_Long, late->GetLifeSpan());
}

TEST(CSafeStatic, ProxyTakesValueAtOnce)
{
    static CSafeStatic_Proxy<std::string> s_Proxy("value");
    EXPECT_EQ("value", s_Proxy.Get());
    EXPECT_EQ(20001, s_Proxy.GetLifeSpan());
    // Assigning through the proxy must change the held string, which is read back through the
    // conversion to a reference.
    s_Proxy = std::string("other");
    EXPECT_EQ("other", static_cast<std::string&>(s_Proxy));
}

TEST(CSafeStatic, CreationOrderIncreases)
{
    int first = CSafeStaticPtr_Base::x_GetCreationOrder();
    // Each call hands out the next number, so reading the order also advances it.
    EXPECT_EQ(first + 1, CSafeStaticPtr_Base::x_GetCreationOrder());
    EXPECT_LT(s_Default.GetCreationOrder(), s_SameOld.GetCreationOrder());
}
