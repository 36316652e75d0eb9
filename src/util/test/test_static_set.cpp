/*
 * Checks maps and sets built from static arrays, and the conversion code beneath them. Lookups are
 * binary in outcome, a match or end(), and depend on the source being sorted by the container's
 * own comparison. CArrayHolder runs a converter element by element and owns the result, so the
 * failure tests make a chosen construction throw and then count the instances left after the
 * holder has gone. The remaining tests check the diagnostics, including the one that ends the
 * program on unsorted keys.
 */
#include <util/static_set.hpp>

#include "../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorn;
using namespace vorn::NStaticArray;

namespace {

typedef SStaticPair<const char*, int> TDecl;
// Keep the keys in ascending order under the map's case-insensitive comparison.
const TDecl kCodes[] = { {"abc", 1}, {"def", 2}, {"xyz", 3} };
typedef CStaticArrayMap<std::string, int, PNocase_Generic> TCodeMap;
DEFINE_STATIC_ARRAY_MAP(TCodeMap, sc_Codes, kCodes);

const int kNumbers[] = { 2, 3, 5, 7, 11 };
typedef CStaticArraySet<int> TPrimes;
DEFINE_STATIC_ARRAY_MAP(TPrimes, sc_Primes, kNumbers);

// Counts live instances; the construction number `s_FailAt` throws.
struct SCounted
{
    static int s_Live, s_Built, s_FailAt;
    SCounted(int v) : v(v)
    {
        // The old value of s_Built is compared, so s_FailAt = 3 throws on the fourth construction
        // from int; -1 matches none. The throw comes before s_Live is raised, because an object
        // whose constructor throws is not destroyed.
        if (s_Built++ == s_FailAt) throw std::runtime_error("no");
        ++s_Live;
    }
    // Copies count as live but not as built, so they do not shift the point of failure.
    SCounted(const SCounted& o) : v(o.v) { ++s_Live; }
    ~SCounted() { --s_Live; }
    int v;
};
int SCounted::s_Live = 0, SCounted::s_Built = 0, SCounted::s_FailAt = -1;

} // namespace

TEST(StaticArray, Lookup)
{
    ASSERT_EQ(3u, sc_Codes.size());
    EXPECT_EQ(2, sc_Codes.find("DEF")->second);
    EXPECT_EQ(1, sc_Codes.find("ABC")->second);
    EXPECT_EQ(sc_Codes.end(), sc_Codes.find("aaa"));   // below all
    EXPECT_EQ(sc_Codes.end(), sc_Codes.find("b"));     // between
    EXPECT_EQ(sc_Codes.end(), sc_Codes.find("zzz"));
    EXPECT_TRUE(sc_Primes.count(7));
    EXPECT_FALSE(sc_Primes.count(4));

    CStaticArraySet<int> empty(kNumbers, 0, __FILE__, __LINE__);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.end(), empty.find(2));
}

TEST(StaticArray, CopyWarning)
{
    vorn_test::CDiagCapture cap(eDiag_Info);
    {
        CArrayHolder h(new CPairConverter<std::pair<std::string, int>, TDecl>);
        h.Convert(kCodes, 3, "decl.cpp", 12, eCopyWarn_default);   // parameter off
        CArrayHolder hide(new CSimpleConverter<std::string, const char*>);
        const char* texts[] = {"a"};
        hide.Convert(texts, 1, "decl.cpp", 13, eCopyWarn_hide);
    }
    EXPECT_TRUE(cap.Posted().empty());
    {
        CArrayHolder h(new CSimpleConverter<std::string, const char*>);
        const char* texts[] = {"a", "b"};
        h.Convert(texts, 2, "decl.cpp", 14, eCopyWarn_show);
        EXPECT_EQ(2u, h.GetElementCount());
    }
    // Two elements were converted, yet one warning is posted: it belongs to the conversion, not to
    // the element.
    ASSERT_EQ(1u, cap.Posted().size());
    EXPECT_EQ(eDiag_Warning, cap.Posted()[0].severity);
    EXPECT_EQ(212, cap.Posted()[0].err_code);
    EXPECT_EQ(3, cap.Posted()[0].err_subcode);
    EXPECT_NE(std::string::npos,
              cap.Posted()[0].text.find(": converting static array from "));
}

TEST(StaticArray, FailedConversionDestroysWhatWasBuilt)
{
    const int src[] = {1, 2, 3, 4, 5};
    SCounted::s_Built = 0;
    SCounted::s_FailAt = 3;
    {
        CArrayHolder h(new CSimpleConverter<SCounted, int>);
        EXPECT_THROW(h.Convert(src, 5, 0, 0, eCopyWarn_hide), std::runtime_error);
        // Constructions 0, 1 and 2 succeeded. The holder counts just those, and its destructor at
        // the end of the block must destroy exactly them.
        EXPECT_EQ(3u, h.GetElementCount());
        EXPECT_EQ(3, SCounted::s_Live);
    }
    EXPECT_EQ(0, SCounted::s_Live);

    // a pair whose second member fails leaves no first member behind
    typedef SStaticPair<int, int> TSrc;
    const TSrc pairs[] = { {1, 1}, {2, 2} };
    SCounted::s_Built = 0;
    SCounted::s_FailAt = 3;   // the second member of the second pair
    {
        CArrayHolder h(new CPairConverter<std::pair<SCounted, SCounted>, TSrc>);
        EXPECT_THROW(h.Convert(pairs, 2, 0, 0, eCopyWarn_hide), std::runtime_error);
        // The first pair used constructions 0 and 1, the second got 2 and failed on 3. The
        // half-built pair is not counted, so its first member has to be gone already for s_Live to
        // reach 0.
        EXPECT_EQ(1u, h.GetElementCount());
    }
    EXPECT_EQ(0, SCounted::s_Live);
    SCounted::s_FailAt = -1;
}

TEST(StaticArray, UnsafeTypeWarning)
{
    vorn_test::CDiagCapture cap(eDiag_Info);
    ReportUnsafeStaticType("TFoo", "decl.cpp", 3);
    cap.ExpectOne(eDiag_Warning, 212, 2, ": static array type is not MT-safe: TFoo[]");
}

TEST(StaticArrayDeathTest, KeysOutOfOrderEndTheProgram)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_DEATH(ReportIncorrectOrder(5, "decl.cpp", 7),
                 "keys are out of order: key\\[5\\] < key\\[4\\]");
    const int unsorted[] = {1, 3, 2};
    EXPECT_DEATH(CStaticArraySet<int>(unsorted, 3, "decl.cpp", 8), "out of order");
}
