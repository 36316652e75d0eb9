// The run-held bit vector: bits, counts, walks, and its serialized form,
// including data that is malformed or names bits outside the vector.

#include <util/bitvector.hpp>
#include <util/util_exception.hpp>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using namespace vorn;

namespace {

// The statistics give an upper bound for the serialized size, so the buffer is allocated at that
// size first and then cut to the byte count that serialize returns. Without the cut, leftover
// bytes would follow the data, and deserialize refuses trailing bytes.
std::vector<unsigned char> s_Serialize(const CBitVector& bv)
{
    CBitVector::SStatistics stat;
    bv.calc_stat(&stat);
    std::vector<unsigned char> buf(stat.max_serialize_mem);
    buf.resize(bv.serialize(buf.data(), buf.size()));
    return buf;
}

} // namespace

// Random edits against a plain set of bits.
TEST(BitVector, AgreesWithASetOfBits)
{
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    CBitVector bv(500);
    std::set<Uint4> bits;
    for (int step = 0; step < 4000; ++step) {
        Uint4 pos = rng() % 500;
        bool value = rng() % 3 != 0;
        bv.set_bit(pos, value);
        if (value) bits.insert(pos); else bits.erase(pos);
        if (step % 97 == 0) {
            // The two ends are drawn independently, so left may exceed right. The expected count
            // is then 0, and count_range must agree.
            Uint4 left = rng() % 500, right = rng() % 500;
            size_t expected = 0;
            for (Uint4 b : bits) expected += b >= left && b <= right;
            EXPECT_EQ(bv.count_range(left, right), expected) << left << " " << right;
        }
    }
    EXPECT_EQ(bv.count(), bits.size());
    for (Uint4 p = 0; p < 500; ++p) {
        ASSERT_EQ(bv.get_bit(p), bits.count(p) != 0) << p;
    }
    std::vector<Uint4> walked;
    Uint4 pos;
    // The same variable is passed as the start and as the result, so find_next must take the old
    // position before it stores the new one.
    for (bool more = bv.find_first(pos); more; more = bv.find_next(pos, pos)) {
        walked.push_back(pos);
    }
    EXPECT_EQ(walked, std::vector<Uint4>(bits.begin(), bits.end()));

    CBitVector back(500);
    back.deserialize(s_Serialize(bv).data(), s_Serialize(bv).size());
    EXPECT_TRUE(back == bv);
}

TEST(BitVector, EdgesOfTheRange)
{
    CBitVector bv(0);
    EXPECT_FALSE(bv.any());
    Uint4 pos;
    EXPECT_FALSE(bv.find_first(pos));
    bv.set_bit(9);
    EXPECT_EQ(bv.size(), 10u);
    // This is the highest position whose size, position plus one, still fits in 32 bits.
    bv.set_bit(0xFFFFFFFEu);
    EXPECT_EQ(bv.size(), 0xFFFFFFFFu);
    EXPECT_EQ(bv.count_range(0, 0xFFFFFFFFu), 2u);
    EXPECT_TRUE(bv.find_next(9, pos));
    EXPECT_EQ(pos, 0xFFFFFFFEu);
    EXPECT_FALSE(bv.find_next(0xFFFFFFFEu, pos));
    bv.resize(5);
    EXPECT_FALSE(bv.any());
    EXPECT_EQ(CBitVector::BitCount(0xA0), 2u);
    EXPECT_EQ(CBitVector::BitCount(0xFF), 8u);
}

TEST(BitVector, MalformedDataIsRefused)
{
    CBitVector bv(16);
    bv.set_bit(3);
    bv.set_bit(15);
    std::vector<unsigned char> good = s_Serialize(bv);
    // In the rows with runs, the third byte is the run count and a gap and a length follow for
    // each run. A gap of 0x10 thus names bit 16, one past the last bit of a 16-bit vector.
    std::vector<std::vector<unsigned char>> bad = {
        {},
        { 0xB5 },
        { 0x00, 0x01, 0x00 },
        { 0xB5, 0x01, 0x05, 0x00, 0x01 },           // more runs than bytes
        { 0xB5, 0x01, 0x01, 0x10, 0x01 },           // bit 16 of 16
        { 0xB5, 0x01, 0x01, 0x00, 0x00 },           // an empty run
        { 0xB5, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01 }, // touching runs
        { 0xB5, 0x01, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x01 },
    };
    std::vector<unsigned char> trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    for (const auto& data : bad) {
        CBitVector target(16);
        // The bit set beforehand shows that refused data leaves the target as it was.
        target.set_bit(1);
        EXPECT_THROW(target.deserialize(data.data(), data.size()), CUtilException);
        EXPECT_EQ(target.count(), 1u);
    }
    // Bit 15 is set in the data, but 15 bits reach only to position 14.
    CBitVector small(15);
    EXPECT_THROW(small.deserialize(good.data(), good.size()), CUtilException);
    CBitVector target(16);
    target.deserialize(good.data(), good.size());
    EXPECT_TRUE(target == bv);
}
