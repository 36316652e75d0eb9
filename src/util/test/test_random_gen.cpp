#include <util/random_gen.hpp>

#include <gtest/gtest.h>

using namespace vorn;

TEST(Random, DefaultSequenceIsFixed)
{
    CRandom r;
    EXPECT_EQ(0x13bcf39bu, r.GetRand());
    EXPECT_EQ(0xdbc8a221u, r.GetRand());
    EXPECT_EQ(0x5998680bu, r.GetRand());
}

TEST(Random, SeededGeneratorsAgree)
{
    CRandom a(12345), b(12345);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.GetRand(), b.GetRand());
    }
    EXPECT_EQ(12345u, a.GetSeed());

    // a different seed gives a different sequence
    CRandom c(12346);
    EXPECT_NE(CRandom(12345).GetRand(), c.GetRand());
}

TEST(Random, IndexRanges)
{
    CRandom r(1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LT(r.GetRandIndex(3), 3u);
        EXPECT_LT(r.GetRandIndexUint8(10000000000ULL), 10000000000ULL);
    }
    EXPECT_EQ(0u, r.GetRandIndex(1));
    EXPECT_EQ(0u, r.GetRandIndex(0));

    // index 0 and 1 consume one value each
    CRandom a(5), b(5);
    a.GetRandIndex(1);
    b.GetRand();
    EXPECT_EQ(a.GetRand(), b.GetRand());

    // 2^32: the high half of a 64-bit value
    CRandom p(9), q(9);
    EXPECT_EQ(q.GetRandUint8() >> 32, p.GetRandIndexUint8(1ULL << 32));
}

TEST(Random, SystemGenerator)
{
    CRandom s(CRandom::eGetRand_System);
    s.GetRand();
    s.Randomize();   // does nothing
    EXPECT_THROW(s.Reset(), CRandomException);
    EXPECT_THROW(s.SetSeed(1), CRandomException);
    try {
        s.GetSeed();
        FAIL();
    } catch (CRandomException& e) {
        EXPECT_EQ(CRandomException::eUnexpectedRandMethod, e.GetErrCode());
    }
    CRandom b;
    b.Randomize();
    b.GetRand();
}
