// Lazily resolved type references and the per-argument description caches.

#include "serial_test_util.hpp"
#include <serial/impl/typeref.hpp>

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

// Checks how a CTypeRef turns a getter function, with or without source references, into a type
// description, and how CTypeInfoMap keeps one description per argument. The getters below count
// their calls in file-scope counters, so a test can tell a remembered answer from a repeated call.
// The tests share those counters, so a test that checks a count sets it to zero first.
std::atomic<int> s_NullCalls(0);
TTypeInfo s_NullGetter(void)
{
    ++s_NullCalls;
    return 0;
}

std::atomic<int> s_IntCalls(0);
TTypeInfo s_IntGetter(void)
{
    ++s_IntCalls;
    return CStdTypeInfo<int>::GetTypeInfo();
}

// Hands its argument straight back, so the resolved answer shows which source reference was passed
// in, while the counter shows how often resolution ran.
std::atomic<int> s_Wrap1Calls(0);
TTypeInfo s_Wrap1(TTypeInfo arg)
{
    ++s_Wrap1Calls;
    return arg;
}

TTypeInfo s_Second(TTypeInfo, TTypeInfo second)
{
    return second;
}

// Tells whether the map built a new description or reused one. It is a plain int, as the one test
// using it starts no threads.
int s_CreatorCalls = 0;
CTypeInfo* s_Creator(TTypeInfo)
{
    ++s_CreatorCalls;
    return new CVoidTypeInfo;
}

} // namespace

TEST(TypeRef, UnsetReferenceFails)
{
    CTypeRef ref;
    EXPECT_SERIAL_ERROR(ref.Get(), "uninitialized type ref");
    CTypeRef ref2(CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_EQ(ref2.Get(), CStdTypeInfo<int>::GetTypeInfo());
    // Assigning an empty reference discards the resolved answer too, so Get() fails as it did for
    // ref.
    ref2 = CTypeRef();
    EXPECT_SERIAL_ERROR(ref2.Get(), "uninitialized type ref");
}

TEST(TypeRef, NullAnswerFailsAndIsAskedAgain)
{
    CTypeRef ref(&s_NullGetter);
    s_NullCalls = 0;
    EXPECT_SERIAL_ERROR(ref.Get(), "cannot resolve type ref");
    EXPECT_SERIAL_ERROR(ref.Get(), "cannot resolve type ref");
    // A null answer is not remembered: two Get() calls reach the getter twice, and both fail.
    EXPECT_EQ(s_NullCalls, 2);
}

TEST(TypeRef, FunctionIsCalledOnceAndCopiesOfResolvedRefsStayResolved)
{
    s_IntCalls = 0;
    CTypeRef ref(&s_IntGetter);
    EXPECT_FALSE(ref.IsResolved());
    EXPECT_EQ(ref.Get(), CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_EQ(ref.Get(), CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_EQ(s_IntCalls, 1);
    CTypeRef copy(ref);
    EXPECT_TRUE(copy.IsResolved());
    EXPECT_EQ(copy.Get(), CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_EQ(s_IntCalls, 1);
}

TEST(TypeRef, CopiedSourceIsSharedAndEachCopyResolvesOnItsOwn)
{
    s_Wrap1Calls = 0;
    CTypeRef* first = new CTypeRef(&s_Wrap1, CTypeRef(CStdTypeInfo<char>::GetTypeInfo()));
    // The copy is taken before anything is resolved, so it holds the getter and source rather than
    // an answer. Resolving second leaves first untouched, which is why s_Wrap1 runs twice.
    CTypeRef* second = new CTypeRef(*first);
    EXPECT_EQ(second->Get(), CStdTypeInfo<char>::GetTypeInfo());
    EXPECT_FALSE(first->IsResolved());
    EXPECT_EQ(first->Get(), CStdTypeInfo<char>::GetTypeInfo());
    EXPECT_EQ(s_Wrap1Calls, 2);
    delete first;
    delete second;
    // an unresolved pair destroyed: the shared source goes once (checked by
    // the sanitizer builds)
    CTypeRef* a = new CTypeRef(&s_Wrap1, CTypeRef(&s_IntGetter));
    CTypeRef* b = new CTypeRef(*a);
    delete a;
    delete b;
}

TEST(TypeRef, TwoArgumentSourcesNestOneArgumentGetters)
{
    // The two sources resolve to different types, int and bool, so getting bool proves that the
    // arguments arrive in order.
    CTypeRef ref(&s_Second, CTypeRef(CStdTypeInfo<int>::GetTypeInfo()),
                 &s_Wrap1, CTypeRef(CStdTypeInfo<bool>::GetTypeInfo()));
    EXPECT_EQ(ref.Get(), CStdTypeInfo<bool>::GetTypeInfo());
    CTypeRef ref2(&s_Second, &s_Wrap1, CTypeRef(CStdTypeInfo<int>::GetTypeInfo()),
                  &s_Wrap1, CTypeRef(CStdTypeInfo<double>::GetTypeInfo()));
    EXPECT_EQ(ref2.Get(), CStdTypeInfo<double>::GetTypeInfo());
}

TEST(TypeRef, ConcurrentFirstResolutionGivesOneAnswer)
{
    s_IntCalls = 0;
    CTypeRef ref(&s_IntGetter);
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 8;  ++t) {
        threads.emplace_back([&] {
            for (int i = 0;  i < 200;  ++i) {
                if (ref.Get() != CStdTypeInfo<int>::GetTypeInfo()) ++wrong;
                // The copy follows a Get() in the same thread, so it starts out resolved. Were it
                // unresolved, it would call the getter itself and push the count past 1.
                CTypeRef copy(ref);
                if (copy.Get() != CStdTypeInfo<int>::GetTypeInfo()) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(s_IntCalls, 1);
}

TEST(TypeInfoMap, OneDescriptionPerArgument)
{
    CTypeInfoMap map;
    s_CreatorCalls = 0;
    CMutexGuard guard(GetTypeInfoMutex());
    TTypeInfo a = map.GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo(), &s_Creator);
    TTypeInfo b = map.GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo(), &s_Creator);
    EXPECT_EQ(a, b);
    EXPECT_EQ(s_CreatorCalls, 1);
    TTypeInfo c = map.GetTypeInfo(CStdTypeInfo<char>::GetTypeInfo(), &s_Creator);
    // s_Creator ignores its argument and allocates a new object per call, so different pointers
    // here mean that the map went by the argument.
    EXPECT_NE(a, c);
    EXPECT_EQ(s_CreatorCalls, 2);
    delete a;
    delete c;

    CTypeInfoMap2 map2;
    EXPECT_EQ(map2.GetTypeInfo(a, c, &s_Second), c);
}
