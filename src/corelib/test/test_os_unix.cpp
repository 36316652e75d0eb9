// User and group lookups, and the buffer-growing scheme under them.

#include <corelib/vorn_os_unix.hpp>

#include "diag_test_util.hpp"
#include "vorn_os_unix_impl.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

using namespace vorn;

TEST(UnixFeature, KnownAndUnknownIds)
{
    EXPECT_EQ("root", CUnixFeature::GetUserNameByUID(0));
    EXPECT_EQ(0u, CUnixFeature::GetUserUIDByName("root"));
    EXPECT_EQ("", CUnixFeature::GetUserNameByUID(3999999999u));
    EXPECT_EQ((uid_t)(-1), CUnixFeature::GetUserUIDByName("no-such-user-xyz"));
    EXPECT_EQ((gid_t)(-1), CUnixFeature::GetGroupGIDByName("no-such-group-xyz"));
    std::string root_group = CUnixFeature::GetGroupNameByGID(0);
    EXPECT_FALSE(root_group.empty());
    EXPECT_EQ(0u, CUnixFeature::GetGroupGIDByName(root_group));
}

// A fake database call that wants `needed` bytes before it gives an entry.
struct SFakeCall
{
    size_t needed;
    std::vector<size_t>* sizes;
    int operator()(char*, size_t size) const
    {
        sizes->push_back(size);
        return size >= needed ? 0 : ERANGE;
    }
};

TEST(UnixFeature, RetryGrowsBufferAndWarnsOnce)
{
    vorn_test::CDiagCapture capture;
    unix_impl::SWarnOnce warn;
    std::vector<size_t> sizes;
    // no hint: the second buffer is twice the first (64 + 4096) * 2
    EXPECT_TRUE((unix_impl::LookupWithRetry<64, 4096>(
        SFakeCall{8000, &sizes}, -1, "getgrnam_r", warn)));
    ASSERT_EQ(2u, sizes.size());
    EXPECT_EQ(4160u, sizes[0]);
    EXPECT_EQ(8320u, sizes[1]);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Critical, capture.Posted()[0].severity);
    EXPECT_EQ("getgrnam_r() parse buffer too small (4096), please enlarge it!",
              capture.Posted()[0].text);

    // a second oversized lookup posts nothing; a larger hint is used
    sizes.clear();
    EXPECT_TRUE((unix_impl::LookupWithRetry<64, 4096>(
        SFakeCall{20000, &sizes}, 30000, "getgrnam_r", warn)));
    ASSERT_EQ(2u, sizes.size());
    EXPECT_EQ(30064u, sizes[1]);
    EXPECT_EQ(1u, capture.Posted().size());

    // three calls at most, then the second warning, once
    sizes.clear();
    unix_impl::SWarnOnce fresh;
    EXPECT_FALSE((unix_impl::LookupWithRetry<64, 1024>(
        SFakeCall{1u << 30, &sizes}, 5000, "getpwuid_r", fresh)));
    ASSERT_EQ(3u, sizes.size());
    EXPECT_EQ(5064u, sizes[1]);
    EXPECT_EQ(10128u, sizes[2]);
    ASSERT_EQ(3u, capture.Posted().size());
    EXPECT_EQ(eDiag_Error, capture.Posted()[1].severity);
    EXPECT_EQ("getpwuid_r() parse buffer too small (10128)!", capture.Posted()[2].text);
    EXPECT_EQ(eDiag_Critical, capture.Posted()[2].severity);

    // any other error ends at once
    sizes.clear();
    EXPECT_FALSE((unix_impl::LookupWithRetry<64, 1024>(
        [&](char*, size_t s) { sizes.push_back(s); return EIO; }, -1, "x", fresh)));
    EXPECT_EQ(1u, sizes.size());
}
