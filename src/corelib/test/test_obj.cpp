/*
 * Checks the reference-counted base class CObject and its smart pointers CRef and CConstRef, then
 * the owning pointer AutoPtr. The tests watch two things: a count of live instances, which shows
 * when a deletion happens, and the raw counter word, which is read and overwritten directly in
 * memory. That word holds a valid mark, two low bits that are set for a heap object, and the
 * references in steps of 4. Failures surface in two ways, so the tests either catch an exception
 * or collect a posted diagnostic. Fill mode, environment variables and the live count belong to
 * the whole process, so tests that depend on them set them first.
 */
#include <corelib/vornobj.hpp>
#include <corelib/vorn_autoptr.hpp>
#include <corelib/vorndiag.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

using vorn_test::CDiagCapture;

/// Counts live instances.
class CCounted : public CObject
{
public:
    // Shared by all tests and changed from several threads, hence atomic. Tests read it after a
    // deletion, when the object itself can no longer be touched.
    static std::atomic<int> sm_Live;
    int m_Value;               // left uninitialised on purpose (fill tests)
    CCounted(void) { ++sm_Live; }
    explicit CCounted(const CRef<CCounted>& other) : m_Other(other) { ++sm_Live; }
    // Copies the CObject part alone: m_Other starts null, so a copy holds no reference to the
    // inner object of its source.
    CCounted(const CCounted& other) : CObject(other) { ++sm_Live; }
    CCounted& operator=(const CCounted& other)
    { CObject::operator=(other); return *this; }
    ~CCounted(void) override { --sm_Live; }
    CRef<CCounted> m_Other;
};
std::atomic<int> CCounted::sm_Live(0);

/// The counter word of an object: the field after the virtual table.
CObject::TCount s_Counter(const CObject* obj)
{
    // The argument converts to CObject* first, so the offset counts from the CObject part even
    // where other bases precede it. It relies on one virtual table pointer followed directly by
    // the counter.
    CObject::TCount count;
    memcpy(&count, reinterpret_cast<const char*>(obj) + sizeof(void*), sizeof(count));
    return count;
}

// Plants a counter state that normal calls would not produce. The write is not atomic, so no other
// thread may use the object meanwhile.
void s_SetCounter(CObject* obj, CObject::TCount count)
{
    memcpy(reinterpret_cast<char*>(obj) + sizeof(void*), &count, sizeof(count));
}

// The word of a live object outside the heap with no references. Expected values build on it: a
// heap object with two references reads kValid | 3 | 8.
const CObject::TCount kValid = CObject::kCounterValid;

/// Raw storage for objects built by placement.
struct SBuffer {
    // Without alignas the byte array would have alignment 1, and constructing a CCounted in it
    // would be undefined.
    alignas(CCounted) unsigned char m_Bytes[sizeof(CCounted)];
    // An unqualified new looks in the class first, so this goes through the placement form CObject
    // declares, and ::new would bypass it. Nothing destroys the object later: the caller has to
    // run the destructor itself.
    CCounted* Place(void) { return new (static_cast<void*>(m_Bytes)) CCounted; }
};

class CObjTest : public ::testing::Test
{
protected:
    // Runs before each test, so instances left over by a failed test do not shift the counts of
    // the next one.
    void SetUp(void) override { CCounted::sm_Live = 0; }
};

} // namespace


TEST_F(CObjTest, HeapObjectDeletedWithLastReference)
{
    CCounted* obj = new CCounted;
    EXPECT_TRUE(obj->CanBeDeleted());
    EXPECT_FALSE(obj->IsAllocatedInPool());
    // Both low bits are set as soon as construction ends, while the reference count is still zero.
    EXPECT_EQ(kValid | 3, s_Counter(obj));
    {
        CRef<CCounted> r1(obj);
        {
            CRef<CCounted> r2(r1);
            // Two references add 2 * 4 = 8 to the word; when r2 goes, 4 is taken off again and one
            // reference remains.
            EXPECT_EQ(kValid | 3 | 8, s_Counter(obj));
        }
        EXPECT_TRUE(obj->ReferencedOnlyOnce());
        EXPECT_EQ(1, CCounted::sm_Live);
    }
    // The object is gone here, so obj dangles and only the static count may be read.
    EXPECT_EQ(0, CCounted::sm_Live);
}

TEST_F(CObjTest, LocalObjectSurvivesLastReference)
{
    CCounted obj;
    EXPECT_FALSE(obj.CanBeDeleted());
    // Neither low bit is set for a local object, which is what keeps the last CRef from deleting
    // stack memory.
    EXPECT_EQ(kValid, s_Counter(&obj));
    {
        CRef<CCounted> r1(&obj), r2(&obj);
        EXPECT_TRUE(obj.Referenced());
    }
    EXPECT_FALSE(obj.Referenced());
    EXPECT_EQ(1, CCounted::sm_Live);
}

TEST_F(CObjTest, NestedAllocationsAreBothHeap)
{
    // The outer object's memory is allocated before the argument builds the
    // inner one: the pending list sorts them out.
    CRef<CCounted> outer(new CCounted(CRef<CCounted>(new CCounted)));
    EXPECT_TRUE(outer->CanBeDeleted());
    EXPECT_TRUE(outer->m_Other->CanBeDeleted());
    EXPECT_EQ(2, CCounted::sm_Live);
    // Destroying the outer object also destroys its m_Other, which held the last reference to the
    // inner one, so the count goes from 2 to 0.
    outer.Reset();
    EXPECT_EQ(0, CCounted::sm_Live);

    // Three levels deep: two allocations are still waiting for their constructors when the
    // innermost object is built, and each must be matched to its own memory.
    CRef<CCounted> deep(new CCounted(CRef<CCounted>(
                            new CCounted(CRef<CCounted>(new CCounted)))));
    EXPECT_TRUE(deep->CanBeDeleted());
    EXPECT_TRUE(deep->m_Other->CanBeDeleted());
    EXPECT_TRUE(deep->m_Other->m_Other->CanBeDeleted());
    deep.Reset();
    EXPECT_EQ(0, CCounted::sm_Live);

    // The record is clean afterwards: a local is not taken for heap.
    CCounted local;
    EXPECT_FALSE(local.CanBeDeleted());
}

namespace {
// The CObject base is complete when this throws, so the memory was already claimed and the base
// destructor runs during unwinding.
struct SThrowing : CObject {
    SThrowing(void) { throw std::runtime_error("no"); }
};
// Placed as the first base, it throws before the constructor of the CObject base starts, so the
// allocation is never claimed.
struct SBadBase {
    SBadBase(void) { throw std::runtime_error("no"); }
};
struct SBadFirst : SBadBase, CObject {
    // Makes the type at least as large as a CCounted, so that memory of sizeof(SBadFirst) can hold
    // one.
    unsigned char m_Room[sizeof(CCounted)];   // room for a CCounted
};
// Takes its reference before throwing. Unwinding has to release m_Inner, or the inner object would
// stay alive.
struct SNestedThrowing : CObject {
    CRef<CCounted> m_Inner;
    explicit SNestedThrowing(const CRef<CCounted>& inner) : m_Inner(inner)
    { throw std::runtime_error("no"); }
};
}

namespace {
// The constructor fails before the CObject part claims the memory: a
// later object placed at that address (freed memory is soon reused)
// must not be taken for a heap object.
void ExpectFailedAddressNotTakenForHeap(void)
{
    EXPECT_THROW(new SBadFirst, std::runtime_error);
    // The global operator bypasses the one in CObject and so leaves no record of its own. Asking
    // for the same size makes it likely, though not certain, that the freed address comes back.
    void* mem = ::operator new(sizeof(SBadFirst));
    // A record left over from the failed construction would match this address and mark the object
    // as heap.
    CCounted* placed = ::new (mem) CCounted;
    EXPECT_FALSE(placed->CanBeDeleted());
    // The object is not deletable through references, so it is destroyed by hand and its memory
    // goes back to the global operator it came from.
    placed->~CCounted();
    ::operator delete(mem);
}
}

TEST_F(CObjTest, FailedConstructionIsForgotten)
{
    EXPECT_THROW(new SThrowing, std::runtime_error);
    CCounted local;
    EXPECT_FALSE(local.CanBeDeleted());
    // With the pending list in use as well.
    EXPECT_THROW(new SNestedThrowing(CRef<CCounted>(new CCounted)), std::runtime_error);
    // Both holders of the inner object, the temporary CRef and m_Inner, were released by the
    // unwinding, which leaves the count at 1.
    EXPECT_EQ(1, CCounted::sm_Live);   // only the local one
    CCounted local2;
    EXPECT_FALSE(local2.CanBeDeleted());
    // Forgetting the failed allocations must not stop later heap objects from being recognised.
    CRef<CCounted> heap(new CCounted);
    EXPECT_TRUE(heap->CanBeDeleted());

    ExpectFailedAddressNotTakenForHeap();
}

namespace {
// A virtual table and a data member in front push the CObject part away from the start of the
// allocation.
struct SOtherBase {
    virtual ~SOtherBase(void) {}
    long m_Pad = 0;
};
struct SSecondBase : SOtherBase, CObject {};
}

namespace {
/// An interface in front of CObject, as implementation classes have it.
struct IGetter {
    virtual ~IGetter(void) {}
    virtual int Get(void) const = 0;
};
// Here CObject follows a base that has no data, so it starts right after a single virtual table
// pointer. The type counts its own instances because it is not a CCounted.
struct SImpl : IGetter, CObject {
    static std::atomic<int> sm_Live;
    SImpl(void) { ++sm_Live; }
    ~SImpl(void) override { --sm_Live; }
    int Get(void) const override { return 7; }
};
std::atomic<int> SImpl::sm_Live(0);
}

TEST_F(CObjTest, CObjectAfterOtherBasesIsDeletedWithLastReference)
{
    SSecondBase* obj = new SSecondBase;
    // The casts to void* matter: comparing the two typed pointers would convert one to the other's
    // type and find them equal.
    EXPECT_NE(static_cast<void*>(obj),
              static_cast<void*>(static_cast<CObject*>(obj)));
    EXPECT_TRUE(obj->CanBeDeleted());
    EXPECT_FALSE(obj->IsAllocatedInPool());

    // Many of them, nested in each other's new-expressions as well: each
    // is destroyed by its last reference and none is left pending, so a
    // local made afterwards is not taken for heap.
    SImpl::sm_Live = 0;
    {
        // The vector reallocates as it grows and relocates the CRef objects, while the objects
        // they refer to stay where they are and keep their heap mark.
        std::vector< CRef<SImpl> > refs;
        for (int i = 0;  i < 1000;  ++i) {
            refs.emplace_back(new SImpl);
            EXPECT_TRUE(refs.back()->CanBeDeleted());
        }
        CRef<CCounted> outer(new CCounted(CRef<CCounted>(new CCounted)));
        EXPECT_TRUE(outer->CanBeDeleted());
        EXPECT_TRUE(outer->m_Other->CanBeDeleted());
    }
    EXPECT_EQ(0, SImpl::sm_Live);
    EXPECT_EQ(0, CCounted::sm_Live);
    {
        // This first reference is also the last. The deletion starts from a CObject part that is
        // not at the start of the memory, and the virtual destructor leads it to the whole object.
        CRef<SSecondBase> ref(obj);
    }
    CCounted local;
    EXPECT_FALSE(local.CanBeDeleted());
    SImpl local_impl;
    EXPECT_FALSE(local_impl.CanBeDeleted());
    CRef<CCounted> heap(new CCounted);
    EXPECT_TRUE(heap->CanBeDeleted());

    ExpectFailedAddressNotTakenForHeap();
}

namespace {
struct alignas(64) SAligned64 : CObject {
    char m_Data[3];
};
// Combines a large alignment with a CObject part that does not sit at the start of the object.
struct alignas(256) SAligned256 : IGetter, CObject {
    int Get(void) const override { return 1; }
};
template <class T> bool s_IsAligned(const T* p)
{
    // Tests against the alignment of the static type. The address 4160, for example, passes for 64
    // (65 * 64) but fails for 256, where 64 is left over.
    return reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0;
}
}

TEST_F(CObjTest, OverAlignedObjectsGetAlignedMemory)
{
    std::vector< CRef<SAligned64> > small;
    std::vector< CRef<SAligned256> > large;
    // All the objects stay alive until the end of the test, so 200 different addresses are checked
    // and a few aligned by chance would not be enough.
    for (int i = 0;  i < 100;  ++i) {
        small.emplace_back(new SAligned64);
        large.emplace_back(new SAligned256);
        EXPECT_TRUE(s_IsAligned(small.back().GetPointer()));
        EXPECT_TRUE(s_IsAligned(large.back().GetPointer()));
        EXPECT_TRUE(small.back()->CanBeDeleted());
        EXPECT_TRUE(large.back()->CanBeDeleted());
    }
    // Arrays and a plain delete take the aligned forms too (a mismatch is
    // what the address checker reports).
    SAligned64* array = new SAligned64[5];
    EXPECT_TRUE(s_IsAligned(array));
    // The elements share one allocation, so no single one may be deleted by its last reference.
    EXPECT_FALSE(array[0].CanBeDeleted());
    delete[] array;
    SAligned256* owned = new SAligned256;
    EXPECT_TRUE(s_IsAligned(owned));
    // No CRef ever held this object, so its count is zero and a plain delete is allowed.
    delete owned;
}

TEST_F(CObjTest, ArraysAndPlacementAreFilledAndNotDeletable)
{
    setenv("VORN_MEMORY_FILL", "pattern", 1);
    CObject::SetAllocFillMode(CObject::eFillUnset);   // decide again

    SBuffer buf;
    // Seeds the storage with a byte other than the fill byte, so finding the pattern afterwards
    // proves that the placement wrote it.
    memset(buf.m_Bytes, 0x11, sizeof(buf.m_Bytes));
    CCounted* placed = buf.Place();
    EXPECT_EQ(CObject::eFillPattern, CObject::GetAllocFillMode());
    EXPECT_FALSE(placed->CanBeDeleted());
    int pattern;
    // Builds the expected int from bytes of 0xAA, which gives 0xAAAAAAAA for a four-byte int
    // whatever the byte order.
    memset(&pattern, 0xAA, sizeof(pattern));
    EXPECT_EQ(pattern, placed->m_Value);
    placed->~CCounted();

    CCounted* array = new CCounted[3];
    for (int i = 0;  i < 3;  ++i) {
        EXPECT_FALSE(array[i].CanBeDeleted());
        EXPECT_EQ(pattern, array[i].m_Value);
    }
    delete[] array;

    // A valid environment value is kept against an unknown setting...
    CObject::SetAllocFillMode("");
    EXPECT_EQ(CObject::eFillPattern, CObject::GetAllocFillMode());
    // The mode names are matched without regard to case.
    CObject::SetAllocFillMode("zErO");
    EXPECT_EQ(CObject::eFillZero, CObject::GetAllocFillMode());

    // ...an invalid one decides "zero" and is not kept.
    setenv("VORN_MEMORY_FILL", "bogus", 1);
    CObject::SetAllocFillMode(CObject::eFillUnset);
    // A throwaway object, so that a placement takes place between unsetting the mode and reading
    // it.
    buf.Place()->~CCounted();
    EXPECT_EQ(CObject::eFillZero, CObject::GetAllocFillMode());
    CObject::SetAllocFillMode("");
    EXPECT_EQ(CObject::eFillNone, CObject::GetAllocFillMode());

    // Covers the case with no variable at all, where the mode becomes zero, and also keeps the
    // setting from reaching later tests.
    unsetenv("VORN_MEMORY_FILL");
    CObject::SetAllocFillMode(CObject::eFillUnset);
    buf.Place()->~CCounted();
    EXPECT_EQ(CObject::eFillZero, CObject::GetAllocFillMode());
}

TEST_F(CObjTest, CopyStartsUnreferenced)
{
    CRef<CCounted> src(new CCounted);
    CRef<CCounted> src2(src);
    // The source counter reads kValid | 3 | 8 at this point. Copying it would make a local object
    // look like a heap object with two owners.
    CCounted copy(*src);
    EXPECT_FALSE(copy.Referenced());
    EXPECT_FALSE(copy.CanBeDeleted());
    copy = *src;               // assignment keeps the counter too
    EXPECT_EQ(kValid, s_Counter(&copy));
}

TEST_F(CObjTest, ReleaseThenRemoveReportsReferencedAgain)
{
    CCounted* obj = new CCounted;
    CRef<CCounted> ref(obj);
    // Release gives up the reference without deleting, even when it was the last one. The count is
    // back to zero and the caller holds a bare pointer.
    EXPECT_EQ(obj, ref.Release());
    EXPECT_TRUE(ref.IsNull());
    EXPECT_EQ(1, CCounted::sm_Live);
    EXPECT_EQ(kValid | 3, s_Counter(obj));
    {
        CDiagCapture capture(eDiag_Info);
        // There is no reference left to remove. The call must neither delete the object nor throw:
        // it posts a diagnostic and puts the counter back.
        obj->RemoveReference();
        capture.ExpectOne(eDiag_Critical, 109, 4,
                          "CObject::RemoveLastReference: CObject was referenced again");
    }
    EXPECT_EQ(kValid | 3, s_Counter(obj));   // restored, not deleted
    EXPECT_EQ(1, CCounted::sm_Live);
    // The object has no owner any more, so the test has to delete it.
    delete obj;
}

TEST_F(CObjTest, DestroyedObjectIsReported)
{
    SBuffer buf;
    CCounted* obj = buf.Place();
    // This reference is never given back, so the destructor below finds a count of one.
    obj->AddReference();
    {
        CDiagCapture capture(eDiag_Info);
        // A destructor should not throw, so the problem is posted as a diagnostic and the
        // destruction goes on to its end.
        obj->~CCounted();
        capture.ExpectOne(eDiag_Critical, 109, 1,
                          "CObject::~CObject: Referenced CObject may not be deleted");
    }
    // The storage in buf outlives the object, and the destructor has left the deleted marker in
    // the counter word.
    EXPECT_EQ(CObject::kCounterDeleted, s_Counter(obj));

    // Use through a stale pointer, while the memory still holds a destroyed
    // value (shown on a live object: calls on a dead one are undefined).
    for (CObject::TCount dead : { CObject::kCounterDeleted,
                                  CObject::kCounterDeletedInPool }) {
        // Every round needs a new object, because the previous one was destroyed, either above or
        // at the end of the last round.
        obj = buf.Place();
        s_SetCounter(obj, dead);
        try {
            obj->AddReference();
            ADD_FAILURE() << "no exception";
        } catch (const CObjectException& e) {
            EXPECT_EQ(CObjectException::eDeleted, e.GetErrCode());
            EXPECT_EQ("CObject::CheckReferenceOverflow: CObject is already deleted",
                      e.GetMsg());
        }
        try {
            obj->ReleaseReference();
            ADD_FAILURE() << "no exception";
        } catch (const CObjectException& e) {
            // The same state gives a different code here: AddReference reports eDeleted, while
            // ReleaseReference reports eCorrupted with a text that says deleted.
            EXPECT_EQ(CObjectException::eCorrupted, e.GetErrCode());
            EXPECT_EQ("CObject::ReleaseReference: CObject is already deleted", e.GetMsg());
        }
        try {
            obj->DoDeleteThisObject();
            ADD_FAILURE() << "no exception";
        } catch (const CObjectException& e) {
            EXPECT_EQ("CObject::DoDeleteThisObject: CObject is already deleted", e.GetMsg());
        }
        {
            CDiagCapture capture(eDiag_Info);
            // Unlike the three calls above, this one posts a diagnostic instead of throwing.
            obj->RemoveReference();
            capture.ExpectOne(eDiag_Critical, 109, 5,
                              "CObject::RemoveLastReference: CObject is already deleted");
        }
        // Every failed check left the counter as it was.
        EXPECT_EQ(dead, s_Counter(obj));
        {
            CDiagCapture capture(eDiag_Info);
            obj->~CCounted();
            capture.ExpectOne(eDiag_Critical, 109, 2,
                              "CObject::~CObject: CObject is already deleted");
        }
    }
}

TEST_F(CObjTest, CorruptedAndFullCounters)
{
    SBuffer buf;
    CCounted* obj = buf.Place();

    // A word that is neither valid nor one of the deleted markers, which puts it in the corrupted
    // case.
    s_SetCounter(obj, 0x1234);
    EXPECT_THROW(obj->AddReference(), CObjectException);
    // The refused reference must leave no trace: one step more would read 0x1238.
    EXPECT_EQ(0x1234u, s_Counter(obj));
    struct {
        void (CObject::*method)(void);
        const char* text;
    } asserts[] = {
        { &CObject::DoDeleteThisObject,    "CObject::DoDeleteThisObject: CObject is corrupted" },
        { &CObject::DoNotDeleteThisObject, "CObject::DoNotDeleteThisObject: CObject is corrupted" },
    };
    for (const auto& a : asserts) {
        try {
            (obj->*a.method)();
            ADD_FAILURE() << a.text;
        } catch (const CObjectException& e) {
            EXPECT_EQ(CObjectException::eCorrupted, e.GetErrCode());
            EXPECT_EQ(a.text, e.GetMsg());
        }
    }
    try {
        obj->ReleaseReference();
        ADD_FAILURE();
    } catch (const CObjectException& e) {
        EXPECT_EQ("CObject::ReleaseReference: CObject is corrupted", e.GetMsg());
    }
    {
        CDiagCapture capture(eDiag_Info);
        obj->RemoveReference();
        capture.ExpectOne(eDiag_Critical, 109, 6,
                          "CObject::RemoveLastReference: CObject is corrupted");
    }

    // The most references a counter holds: the next one overflows.
    const CObject::TCount full = kValid | (((CObject::TCount(1) << 61) - 1) << 2);
    s_SetCounter(obj, full);
    try {
        obj->AddReference();
        ADD_FAILURE();
    } catch (const CObjectException& e) {
        EXPECT_EQ(CObjectException::eRefOverflow, e.GetErrCode());
        EXPECT_EQ("CObject::CheckReferenceOverflow: CObject's reference counter overflow",
                  e.GetMsg());
    }
    EXPECT_EQ(full, s_Counter(obj));

    // Replaces the full count before the destruction, since a valid counter with references would
    // lead to the other destructor message.
    s_SetCounter(obj, 0x1234);
    {
        CDiagCapture capture(eDiag_Info);
        obj->~CCounted();
        capture.ExpectOne(eDiag_Critical, 109, 3, "CObject::~CObject: CObject is corrupted");
    }
}

TEST_F(CObjTest, HeapStateAssertions)
{
    CCounted local;
    CRef<CCounted> heap(new CCounted);
    // The two methods only check: each returns quietly when the object is in the state it names
    // and throws eHeapState otherwise.
    EXPECT_NO_THROW(local.DoNotDeleteThisObject());
    EXPECT_NO_THROW(heap->DoDeleteThisObject());
    try {
        local.DoDeleteThisObject();
        ADD_FAILURE();
    } catch (const CObjectException& e) {
        EXPECT_EQ(CObjectException::eHeapState, e.GetErrCode());
        EXPECT_EQ("CObject::DoDeleteThisObject: CObject is not allocated in heap", e.GetMsg());
    }
    try {
        heap->DoNotDeleteThisObject();
        ADD_FAILURE();
    } catch (const CObjectException& e) {
        EXPECT_EQ(CObjectException::eHeapState, e.GetErrCode());
        EXPECT_EQ("CObject::DoNotDeleteThisObject: CObject is allocated in heap", e.GetMsg());
    }
}

TEST_F(CObjTest, ExceptionCodes)
{
    const char* names[] = { "eRefDelete", "eDeleted", "eCorrupted", "eRefOverflow",
                            "eNoRef", "eRefUnref", "eHeapState" };
    // The code is used as the index, so the names must stand in the order of the enumeration
    // values.
    for (int code = 0;  code < 7;  ++code) {
        CObjectException e(DIAG_COMPILE_INFO, 0, CObjectException::EErrCode(code), "m");
        EXPECT_STREQ(names[code], e.GetErrCodeString());
        EXPECT_STREQ("CObjectException", e.GetType());
    }
    // For a code it does not know, the class falls back to the string of its base class, so the
    // two are compared instead of fixing a literal.
    CObjectException other(DIAG_COMPILE_INFO, 0, CObjectException::EErrCode(42), "m");
    EXPECT_STREQ(CCoreException(DIAG_COMPILE_INFO, 0, CCoreException::EErrCode(42), "m")
                 .GetErrCodeString(),
                 other.GetErrCodeString());
}

TEST_F(CObjTest, ResetAndAssignment)
{
    CRef<CCounted> ref(new CCounted);
    CCounted* obj = ref.GetPointer();
    ref.Reset(obj);   // the same pointer: the counter is not touched
    EXPECT_EQ(kValid | 3 | 4, s_Counter(obj));
    auto& same = ref;
    // Self-assignment must not pass through a count of zero, since that would delete the object
    // while ref still points to it.
    ref = same;
    EXPECT_TRUE(obj->ReferencedOnlyOnce());

    CRef<CCounted> other(new CCounted);
    other = ref;      // the old object goes
    EXPECT_EQ(1, CCounted::sm_Live);
    EXPECT_EQ(kValid | 3 | 8, s_Counter(obj));

    // Moving hands the reference over, so the word still shows two owners, ref and moved.
    CRef<CCounted> moved(std::move(other));
    EXPECT_TRUE(other.IsNull());
    EXPECT_EQ(kValid | 3 | 8, s_Counter(obj));
    CConstRef<CCounted> cref(moved);
    CConstRef<CObject> base(cref);
    // Four owners now, ref, moved, cref and base, which makes 4 * 4 = 16.
    EXPECT_EQ(kValid | 3 | 16, s_Counter(obj));
    moved.Reset();
    ref.Reset();
    cref = nullptr;
    EXPECT_EQ(1, CCounted::sm_Live);
    // The CConstRef to the base class is the last owner, and it still destroys the complete
    // CCounted.
    base.Reset();
    EXPECT_EQ(0, CCounted::sm_Live);
}

TEST_F(CObjTest, AtomicReleaseTo)
{
    CRef<CCounted> src(new CCounted), dest(new CCounted);
    CCounted* obj = src.GetPointer();
    // The object dest held before loses its only reference and is deleted. The reference of src
    // changes hands, so the count of obj stays at one.
    src.AtomicReleaseTo(dest);
    EXPECT_TRUE(src.IsNull());
    EXPECT_EQ(obj, dest.GetPointer());
    EXPECT_TRUE(obj->ReferencedOnlyOnce());
    EXPECT_EQ(1, CCounted::sm_Live);

    CRef<CCounted> same(dest);    // dest already holds the object
    // Two references to one object meet here, and one must be dropped: the count goes from 2 to 1
    // and not to 0.
    same.AtomicReleaseTo(dest);
    EXPECT_TRUE(obj->ReferencedOnlyOnce());

    src.AtomicReleaseTo(dest);    // null source empties dest
    EXPECT_TRUE(dest.IsNull());
    EXPECT_EQ(0, CCounted::sm_Live);
}

TEST_F(CObjTest, NullReferences)
{
    CRef<CCounted> ref;
    CConstRef<CCounted> cref;
    // Runs one access and checks that it fails with the common null-pointer exception, the same
    // code, severity and text for each way of access.
    auto expect_null = [](const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const CCoreException& e) {
            EXPECT_EQ(CCoreException::eNullPtr, e.GetErrCode());
            EXPECT_EQ(eDiag_Critical, e.GetSeverity());
            EXPECT_EQ("Attempt to access NULL pointer.", e.GetMsg());
        }
    };
    expect_null([&] { ref.Release(); });
    expect_null([&] { (void)ref.GetObject(); });
    // The arrow operator throws before m_Value is reached, so no null pointer is dereferenced.
    expect_null([&] { (void)ref->m_Value; });
    expect_null([&] { (void)*cref; });
    expect_null([&] { (void)cref.GetNonNullPointer(); });
    EXPECT_EQ(nullptr, ref.GetPointer());

    try {
        CObject::ThrowNullPointerException(typeid(CCounted));
    } catch (const CCoreException& e) {
        // Type names from typeid differ between compilers, so the expected text is put together at
        // run time.
        EXPECT_EQ(std::string("Attempt to access NULL pointer: ") + typeid(CCounted).name(),
                  e.GetMsg());
    }
}

TEST(CObjDeathTest, AbortSettings)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so the variable set inside it does not reach the
    // tests that follow.
    EXPECT_DEATH({
        setenv("VORN_ABORT_ON_NULL", "yes", 1);
        CRef<CObject> ref;
        // Surviving the throw would mean no abort.
        try { ref.GetObject(); } catch (...) {}
    }, "");
    // With this variable, constructing the exception is enough to abort; nothing is thrown here.
    EXPECT_DEATH({
        setenv("VORN_ABORT_ON_COBJECT_THROW", "1", 1);
        CObjectException e(DIAG_COMPILE_INFO, 0, CObjectException::eNoRef, "m");
    }, "");
}

namespace {
// Not related to CObject, so a reference to it has no counter it could find at compile time.
class IFace
{
public:
    virtual ~IFace(void) {}
    virtual int Value(void) const = 0;
};
class CImpl : public CObject, public IFace
{
public:
    int Value(void) const override { return 5; }
};
class CNotObject : public IFace
{
public:
    int Value(void) const override { return 6; }
};
// The locker has to get from the interface to the CObject part at run time, using the real type of
// the object.
typedef CRef<IFace, CInterfaceObjectLocker<IFace> > TIFaceRef;
}

TEST_F(CObjTest, InterfaceLocker)
{
    CImpl* impl = new CImpl;
    {
        TIFaceRef ref(impl);
        EXPECT_EQ(5, ref->Value());
        EXPECT_TRUE(impl->ReferencedOnlyOnce());
    }
    CNotObject plain;
    try {
        // This compiles, because CNotObject is an IFace. The mismatch shows only when the locker
        // looks at the object, and the message names its real type.
        TIFaceRef ref(&plain);
        ADD_FAILURE();
    } catch (const CCoreException& e) {
        EXPECT_EQ(CCoreException::eInvalidArg, e.GetErrCode());
        EXPECT_EQ(std::string("Type ") + typeid(CNotObject).name() +
                  " must be derived from CObject", e.GetMsg());
    }
}

TEST_F(CObjTest, ConcurrentReferencesDeleteOnce)
{
    CCounted* obj = new CCounted;
    // Holds one reference throughout, so the count cannot reach zero while the threads still use
    // the bare pointer.
    CRef<CCounted> keep(obj);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 4;  ++t) {
        threads.emplace_back([obj] {
            for (int i = 0;  i < 20000;  ++i) {
                // Each thread adds and removes two references 20000 times, 160000 pairs in all.
                // One lost update would leave a count other than 1.
                CRef<CCounted> ref(obj);
                CRef<CCounted> copy(ref);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_TRUE(obj->ReferencedOnlyOnce());
    keep.Reset();
    EXPECT_EQ(0, CCounted::sm_Live);
}

TEST_F(CObjTest, AllocationRecordIsPerThread)
{
    // An object allocated in one thread and constructed in another is not
    // recognised as heap; the record of either thread stays clean.
    void* mem = CObject::operator new(sizeof(CCounted));
    CCounted* obj = 0;
    // The join comes before the check, so the object is fully built and visible to this thread.
    std::thread([&] { obj = new (mem) CCounted; }).join();
    EXPECT_FALSE(obj->CanBeDeleted());
    // The object is not marked as heap, so no reference will delete it. It is destroyed by hand
    // and the memory returned through the matching CObject operator.
    obj->~CCounted();
    CObject::operator delete(mem);
    CCounted local;
    EXPECT_FALSE(local.CanBeDeleted());
}


// The object goes with its last owner, and only then.
TEST(AutoPtr, OwnershipMovesWithCopies)
{
    struct SProbe {
        explicit SProbe(int& deleted) : m_Deleted(deleted) {}
        ~SProbe(void) { ++m_Deleted; }
        int& m_Deleted;
    };
    int deleted = 0;
    {
        AutoPtr<SProbe> a(new SProbe(deleted));
        // Copying takes the ownership away from the source, so a copy changes both sides.
        AutoPtr<SProbe> b(a);
        EXPECT_EQ(a.get(), b.get());       // the source keeps the address
        EXPECT_FALSE(a.IsOwned());
        EXPECT_TRUE(b.IsOwned());
        std::vector<AutoPtr<SProbe> > many;
        many.push_back(b);
        EXPECT_FALSE(b.IsOwned());
        many.resize(50);                   // moved along, never deleted twice
        EXPECT_EQ(0, deleted);
        many[0].reset(many[0].get());      // the same object: nothing deleted
        EXPECT_EQ(0, deleted);
        EXPECT_TRUE(many[0].IsOwned());
    }
    // Several pointers held this address when the scope ended, but only the element of many owned
    // it, hence a single deletion.
    EXPECT_EQ(1, deleted);

    SProbe kept(deleted);
    {
        AutoPtr<SProbe> borrowed(&kept, eNoOwnership);
        AutoPtr<SProbe> owner(new SProbe(deleted));
        // After release the owner has nothing to delete, so raw must be deleted by hand.
        SProbe* raw = owner.release();
        // The lack of ownership is copied too. Were owner to own the address of kept, it would
        // delete a local object.
        owner = borrowed;                  // neither is deleted
        EXPECT_EQ(1, deleted);
        delete raw;
    }
    // Counts the first probe and raw. The local one is still alive and adds to the count only when
    // the test returns.
    EXPECT_EQ(2, deleted);
}
