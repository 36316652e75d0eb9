// String pools of packed variation features: indices, limits, and the
// fixed element size of octet strings.

#include <objmgr/impl/snp_annot_info.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

TEST(IndexedStrings, IndicesAndLimit)
{
    CIndexedStrings pool;
    EXPECT_EQ(pool.GetIndex("A", 2), 0u);
    EXPECT_EQ(pool.GetIndex("G", 2), 1u);
    EXPECT_EQ(pool.GetIndex("A", 2), 0u);
    EXPECT_EQ(pool.GetIndex("T", 2), 2u);
    // full: a new string is refused, known ones still answer
    EXPECT_EQ(pool.GetIndex("C", 2), 3u);
    EXPECT_EQ(pool.GetSize(), 3u);
    EXPECT_EQ(pool.GetIndex("G", 2), 1u);

    // the map is rebuilt after it is dropped; the first duplicate wins
    pool.Resize(5);
    EXPECT_EQ(pool.GetIndex("", 10), 3u);
    CIndexedStrings copy(pool);
    EXPECT_EQ(copy.GetString(2), "T");
    EXPECT_EQ(copy.GetIndex("T", 10), 2u);
    pool.Clear();
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(pool.GetIndex("T", 10), 0u);
}

TEST(IndexedOctetStrings, FixedElementSize)
{
    typedef CIndexedOctetStrings::TOctetString TBytes;
    const TBytes e8a(8, 'a'), e8b(8, 'b'), e4(4, 'c'), empty;
    CIndexedOctetStrings pool;
    struct {
        const TBytes* bytes;
        size_t limit;
        size_t expected;
    } steps[] = {
        {&empty, 5, 6},
        {&e8a, 5, 0},
        {&e4, 5, 6},
        {&e8b, 5, 1},
        {&e8a, 5, 0},
        {&e8b, 0, 1},
        {&e4, 0, 1},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(pool.GetIndex(*s.bytes, s.limit), s.expected)
            << s.bytes->size() << " " << s.limit;
    }
    // over the limit: a new element is refused
    EXPECT_EQ(pool.GetIndex(TBytes(8, 'z'), 0), 1u);
    EXPECT_EQ(pool.GetSize(), 2u);
    TBytes out;
    pool.GetString(1, out);
    EXPECT_EQ(out, e8b);

    pool.ClearIndices();
    CIndexedOctetStrings copy(pool);
    EXPECT_EQ(copy.GetElementSize(), 8u);
    EXPECT_EQ(copy.GetIndex(e8b, 10), 1u);

    TBytes total(6, 'x');
    copy.SetTotalString(3, total);
    EXPECT_EQ(copy.GetSize(), 2u);
    EXPECT_EQ(total.size(), 16u);
    EXPECT_EQ(copy.GetIndex(TBytes(3, 'x'), 10), 0u);
}

} // namespace
