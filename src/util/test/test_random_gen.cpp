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

// Both indices step down on every draw.  Draws 34 and 35 follow the first
// wrap of k; a lag that drifted would make them differ, and a drift that let
// k meet j would double one word into 0 and keep it there.
TEST(Random, LagHoldsPastTheIndexWraps)
{
    const struct { int draw; CRandom::TValue value; } kCases[] = {
        {33, 0xbe98e713u}, {34, 0x844f1a3eu}, {35, 0x0f6d2953u},
        {100, 0x6b63c8c1u}, {1000, 0xb23170e6u}, {100000, 0x143fbb96u},
    };
    CRandom r;
    int draw = 0;
    int zeros = 0;
    int low_bits[4] = {0, 0, 0, 0};
    for (const auto& c : kCases) {
        CRandom::TValue v = 0;
        while (draw < c.draw) {
            v = r.GetRand();
            ++draw;
            zeros += v == 0;
            ++low_bits[v & 3];
        }
        EXPECT_EQ(c.value, v) << "draw " << c.draw;
    }
    EXPECT_EQ(0, zeros);
    // the two low bits feed the ambiguity and low-complexity randomizers
    for (int n : low_bits) {
        EXPECT_GT(n, 24000);
        EXPECT_LT(n, 26000);
    }
}

TEST(Random, SeededGeneratorsAgree)
{
    CRandom a(12345), b(12345);
    // the first value follows the seed expansion and 330 discarded steps
    EXPECT_EQ(0x91990e75u, a.GetRand());
    b.GetRand();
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
