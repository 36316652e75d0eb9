// Half-open ranges: the empty and whole ranges, the last position in
// unsigned arithmetic, and uniting ranges.

#include <corelib/range.hpp>

#include <gtest/gtest.h>

using vorn::CRange;
typedef CRange<unsigned> TRange;

TEST(Range, EmptyWholeAndLast)
{
    TRange empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.GetFrom(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_TRUE(TRange::GetWhole().IsWhole());
    EXPECT_EQ(TRange::GetWhole().GetToOpen(), 0xFFFFFFFFu);
    // to-open 0 wraps the last position round
    EXPECT_EQ(TRange(0, 0).GetTo(), 0xFFFFFFFFu);
    EXPECT_EQ(TRange(5, 10).GetTo(), 9u);
}

TEST(Range, CombineWithDropsAnEmptySide)
{
    TRange r(5, 10);
    r.CombineWith(TRange());
    EXPECT_EQ(r, TRange(5, 10));
    TRange e;
    e.CombineWith(r);
    EXPECT_EQ(e, TRange(5, 10));
    r.CombineWith(TRange(2, 6)).CombineWith(TRange(20, 30));
    EXPECT_EQ(r, TRange(2, 30));
}
