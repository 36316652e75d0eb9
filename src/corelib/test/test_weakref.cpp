#include <corelib/vornobj.hpp>
#include <corelib/vorndiag.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {

const int kAlive = 0x600d;
const int kDead  = 0xdead;

/// Counts live instances and marks its memory dead when destroyed.
class CTracked : public CObjectEx
{
public:
    static std::atomic<int> sm_Live;
    int m_State;
    CTracked(void) : m_State(kAlive) { ++sm_Live; }
    CTracked(const CTracked& other) : CObjectEx(other), m_State(kAlive) { ++sm_Live; }
    ~CTracked(void) override { m_State = kDead; --sm_Live; }
};
std::atomic<int> CTracked::sm_Live(0);

class IShape
{
public:
    virtual ~IShape(void) {}
    virtual int Sides(void) const = 0;
};

class CSquare : public CObjectEx, public IShape
{
public:
    int Sides(void) const override { return 4; }
};

/// Implements the interface but cannot be weakly referenced.
class CPlainSquare : public CObject, public IShape
{
public:
    int Sides(void) const override { return 4; }
};

/// Weakly referenceable, but not counted.
class CWeakOnly : public CWeakObject
{
};

class CWeakRefTest : public ::testing::Test
{
protected:
    void SetUp(void) override { CTracked::sm_Live = 0; }
    void TearDown(void) override { EXPECT_EQ(0, CTracked::sm_Live); }
};

} // namespace


TEST_F(CWeakRefTest, WeakReferencesDoNotKeepObjectsAlive)
{
    CRef<CTracked> strong(new CTracked);
    CWeakRef<CTracked> weak(strong);
    CWeakRef<CTracked> weak2 = weak;
    std::vector< CWeakRef<CTracked> > many(10, weak);

    {
        CRef<CTracked> locked = weak.Lock();
        EXPECT_EQ(strong.GetPointer(), locked.GetPointer());
        EXPECT_EQ(strong, weak2.Lock());
    }
    // Locking took no count of its own with it.
    EXPECT_TRUE(strong->ReferencedOnlyOnce());

    strong.Reset();
    EXPECT_EQ(0, CTracked::sm_Live);
    EXPECT_TRUE(weak.Lock().IsNull());
    EXPECT_TRUE(weak2.Lock().IsNull());
    for (const auto& w : many) {
        EXPECT_TRUE(w.Lock().IsNull());
    }
}

TEST_F(CWeakRefTest, LockedReferenceKeepsObjectAlive)
{
    CRef<CTracked> strong(new CTracked);
    CWeakRef<CTracked> weak(strong.GetPointer());
    CRef<CTracked> locked = weak.Lock();
    strong.Reset();
    EXPECT_EQ(1, CTracked::sm_Live);
    EXPECT_EQ(kAlive, weak.Lock()->m_State);
    locked.Reset();
    EXPECT_EQ(0, CTracked::sm_Live);
    EXPECT_TRUE(weak.Lock().IsNull());
}

TEST_F(CWeakRefTest, EmptyAndResetWeakReferences)
{
    CWeakRef<CTracked> empty;
    EXPECT_TRUE(empty.Lock().IsNull());
    CWeakRef<CTracked> null_ref(nullptr);
    EXPECT_TRUE(null_ref.Lock().IsNull());
    EXPECT_TRUE(empty == null_ref);

    CRef<CTracked> a(new CTracked), b(new CTracked);
    CWeakRef<CTracked> weak(a);
    EXPECT_FALSE(weak == empty);
    weak = b;
    EXPECT_EQ(b, weak.Lock());
    weak.Reset(static_cast<CTracked*>(0));
    EXPECT_TRUE(weak.Lock().IsNull());
    weak.Reset(a);
    EXPECT_EQ(a, weak.Lock());
    weak.Reset();
    EXPECT_TRUE(weak.Lock().IsNull());
}

TEST_F(CWeakRefTest, ObjectMustBeHeldByStrongReference)
{
    // Freshly made, and no CRef has held it yet.
    CTracked* fresh = new CTracked;
    try {
        CWeakRef<CTracked> weak(fresh);
        ADD_FAILURE() << "no exception";
    }
    catch (const CObjectException& ex) {
        EXPECT_EQ(CObjectException::eNoRef, ex.GetErrCode());
        EXPECT_EQ(eDiag_Error, ex.GetSeverity());
        EXPECT_EQ("Weak referenced object must be managed by CRef", ex.GetMsg());
    }
    CRef<CTracked> strong(fresh);
    CWeakRef<CTracked> weak(fresh);
    EXPECT_EQ(strong, weak.Lock());

    // An object that is not deleted by references: usable while a CRef
    // holds it, cut off afterwards although it lives on.
    CTracked local;
    EXPECT_THROW(CWeakRef<CTracked>{&local}, CObjectException);
    CWeakRef<CTracked> weak_local;
    {
        CRef<CTracked> hold(&local);
        weak_local.Reset(&local);
        EXPECT_EQ(&local, weak_local.Lock().GetPointer());
    }
    EXPECT_TRUE(weak_local.Lock().IsNull());
    EXPECT_EQ(kAlive, local.m_State);
    EXPECT_FALSE(local.Referenced());
}

TEST_F(CWeakRefTest, CleanWeakRefsCutsOffOlderReferences)
{
    CRef<CTracked> strong(new CTracked);
    CWeakRef<CTracked> before(strong);
    strong->CleanWeakRefs();
    EXPECT_TRUE(before.Lock().IsNull());
    CWeakRef<CTracked> after(strong);
    EXPECT_EQ(strong, after.Lock());
    EXPECT_TRUE(before.Lock().IsNull());
    EXPECT_FALSE(before == after);
    strong.Reset();
    EXPECT_TRUE(after.Lock().IsNull());
}

TEST_F(CWeakRefTest, CopyHasItsOwnProxy)
{
    CRef<CTracked> original(new CTracked);
    CRef<CTracked> copy(new CTracked(*original));
    CWeakRef<CTracked> weak_original(original), weak_copy(copy);
    EXPECT_FALSE(weak_original == weak_copy);
    original.Reset();
    EXPECT_TRUE(weak_original.Lock().IsNull());
    EXPECT_EQ(copy, weak_copy.Lock());
}

TEST_F(CWeakRefTest, InterfaceWeakReferences)
{
    CRef<CSquare> square(new CSquare);
    CWeakIRef<IShape> weak(static_cast<IShape*>(square.GetPointer()));
    {
        CRef<IShape, CInterfaceObjectLocker<IShape> > shape = weak.Lock();
        ASSERT_TRUE(shape.NotNull());
        EXPECT_EQ(4, shape->Sides());
        EXPECT_EQ(static_cast<IShape*>(square.GetPointer()), shape.GetPointer());
    }
    EXPECT_TRUE(square->ReferencedOnlyOnce());
    square.Reset();
    EXPECT_TRUE(weak.Lock().IsNull());

    CWeakIRef<IShape> empty;
    EXPECT_TRUE(empty.Lock().IsNull());
}

TEST_F(CWeakRefTest, IncompatibleTypesAreReported)
{
    CRef<CPlainSquare> plain(new CPlainSquare);
    try {
        CWeakIRef<IShape> weak(static_cast<IShape*>(plain.GetPointer()));
        ADD_FAILURE() << "no exception";
    }
    catch (const CCoreException& ex) {
        EXPECT_EQ(CCoreException::eInvalidArg, ex.GetErrCode());
        EXPECT_EQ("Type " + std::string(typeid(CPlainSquare).name())
                  + " must be derived from CWeakObject", ex.GetMsg());
    }

    CWeakOnly weak_only;
    try {
        CWeakRef<CWeakOnly> weak(&weak_only);
        ADD_FAILURE() << "no exception";
    }
    catch (const CCoreException& ex) {
        EXPECT_EQ(CCoreException::eInvalidArg, ex.GetErrCode());
        EXPECT_EQ("Type " + std::string(typeid(CWeakOnly).name())
                  + " must be derived from CObject", ex.GetMsg());
    }
}

TEST_F(CWeakRefTest, StrongReferenceWithWeakLockerCounts)
{
    CRef<CTracked, CWeakObjectLocker<CTracked> > strong(new CTracked);
    CRef<CTracked, CWeakObjectLocker<CTracked> > second(strong);
    CWeakRef<CTracked> weak(strong.GetPointer());
    strong.Reset();
    EXPECT_EQ(1, CTracked::sm_Live);
    second.Reset();
    EXPECT_EQ(0, CTracked::sm_Live);
    EXPECT_TRUE(weak.Lock().IsNull());
}


namespace {

/// Blocks in its destructor until released, to hold the window between the
/// last release and the clearing of the proxy open.
class CSlowToDie : public CObjectEx
{
public:
    std::atomic<bool>* m_Entered;
    std::atomic<bool>* m_Proceed;
    ~CSlowToDie(void) override
    {
        // Only once: a second destruction must show up as a failure, not
        // hang.
        if (m_Entered->exchange(true)) {
            return;
        }
        while ( !m_Proceed->load() ) {
            std::this_thread::yield();
        }
    }
};

} // namespace

TEST_F(CWeakRefTest, LockDuringDestructionYieldsNothing)
{
    CDiagCapture capture;
    std::atomic<bool> entered(false), proceed(false);
    CRef<CSlowToDie> strong(new CSlowToDie);
    strong->m_Entered = &entered;
    strong->m_Proceed = &proceed;
    CWeakRef<CSlowToDie> weak(strong);

    std::thread releaser([&strong]() { strong.Reset(); });
    while ( !entered.load() ) {
        std::this_thread::yield();
    }
    // No reference is left, the proxy is not cleared yet.
    EXPECT_TRUE(weak.Lock().IsNull());
    EXPECT_TRUE(weak.Lock().IsNull());
    proceed.store(true);
    releaser.join();
    EXPECT_TRUE(weak.Lock().IsNull());
    // The counter was restored each time: the destructor found nothing amiss.
    EXPECT_TRUE(capture.Posted().empty());
}

TEST_F(CWeakRefTest, LockRacesWithLastRelease)
{
    CDiagCapture capture;
    const int kRounds = 300;
    const int kLockers = 3;
    std::atomic<int> got_object(0);
    for (int round = 0;  round < kRounds;  ++round) {
        CRef<CTracked> strong(new CTracked);
        CWeakRef<CTracked> weak(strong);
        std::atomic<int> ready(0);
        std::atomic<bool> go(false);
        std::vector<std::thread> lockers;
        for (int i = 0;  i < kLockers;  ++i) {
            lockers.emplace_back([&]() {
                ++ready;
                while ( !go.load() ) {
                }
                // Whatever the timing: either nothing, or an object that is
                // still alive and stays so while held.
                for (int n = 0;  n < 20;  ++n) {
                    CRef<CTracked> locked = weak.Lock();
                    if ( !locked ) {
                        break;
                    }
                    EXPECT_EQ(kAlive, locked->m_State);
                    ++got_object;
                }
            });
        }
        while (ready.load() < kLockers) {
        }
        go.store(true);
        strong.Reset();
        for (auto& t : lockers) {
            t.join();
        }
        ASSERT_EQ(0, CTracked::sm_Live) << "round " << round;
        ASSERT_TRUE(weak.Lock().IsNull());
    }
    // Nothing was referenced again, deleted twice or found corrupted.
    EXPECT_TRUE(capture.Posted().empty());
}
