/*
 * Checks that a write reaches each healthy stream in the list, and that neither an empty list nor
 * a stream already in a bad state turns success into failure.
 */
#include <util/multi_writer.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

TEST(MultiWriter, CopiesToEveryStream)
{
    size_t n = 0;
    CMultiWriter none({});
    EXPECT_EQ(eRW_Success, none.Write("0123456789", 10, &n));
    EXPECT_EQ(10u, n);

    std::ostringstream a, b, failed;
    failed.setstate(std::ios::badbit);
    CMultiWriter w({&a, &failed, &b});
    EXPECT_EQ(eRW_Success, w.Write("abc", 3, &n));
    EXPECT_EQ(eRW_Success, w.Write("de", 2));
    EXPECT_EQ(eRW_Success, w.Flush());
    EXPECT_EQ("abcde", a.str());
    EXPECT_EQ("abcde", b.str());
}
