// IPv6 and IPv4 address helpers.

#include <connect/vorn_ipv6.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

using namespace vorn;

namespace {
TVORN_IPv6Addr s_Addr(const char* text)
{
    TVORN_IPv6Addr a;
    EXPECT_NE(VornStringToIPv6(&a, text, 0), nullptr) << text;
    return a;
}

std::string s_Print(const TVORN_IPv6Addr& a, bool v4form = false)
{
    char buf[64];
    char* end = v4form ? VornAddrToString(buf, sizeof(buf), &a)
                       : VornIPv6ToString(buf, sizeof(buf), &a);
    return end ? std::string(buf) : "<none>";
}
}  // namespace

TEST(IPv4Text, StrictDottedQuad)
{
    unsigned int ip;
    const char* t = "1.2.3.4";
    EXPECT_EQ(VornStringToIPv4(&ip, t, 0), t + 7);
    EXPECT_EQ(ip, inet_addr("1.2.3.4"));
    for (const char* bad : { "01.2.3.4", "256.1.1.1", "1.2.3", "1.2.3.4.", "1..2.3", ".1.2.3" })
        EXPECT_EQ(VornStringToIPv4(&ip, bad, 0), nullptr) << bad;
    const char* port = "  1.2.3.4:80";
    EXPECT_EQ(VornStringToIPv4(&ip, port, 0), port + 9);
    EXPECT_EQ(VornStringToIPv4(&ip, "0.0.0.0", 0) != nullptr, true);
}

TEST(IPv6Text, ParseAndPrint)
{
    for (const char* ok : { "::", "::1", "1::", "1:2:3:4:5:6:7:8", "::ffff:1.2.3.4",
                            "1:2:3:4:5:6:1.2.3.4" }) {
        TVORN_IPv6Addr a;
        EXPECT_NE(VornStringToIPv6(&a, ok, 0), nullptr) << ok;
    }
    for (const char* bad : { ":1::", "1::2::3", "1:2:3:4:5:6:7:8:9", "1::2:", "12345::",
                             "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:1.2.3.4", "1", "" }) {
        TVORN_IPv6Addr a;
        EXPECT_EQ(VornStringToIPv6(&a, bad, 0), nullptr) << bad;
    }
    EXPECT_EQ(s_Print(s_Addr("::ffff:1.2.3.4")), "::ffff:1.2.3.4");
    EXPECT_EQ(s_Print(s_Addr("::ffff:1.2.3.4"), true), "1.2.3.4");
    EXPECT_EQ(s_Print(s_Addr("::1.2.3.4")), "::1.2.3.4");
    EXPECT_EQ(s_Print(s_Addr("::1.2.3.4"), true), "::1.2.3.4");
    EXPECT_EQ(s_Print(s_Addr("::1")), "::1");
    EXPECT_EQ(s_Print(s_Addr("::")), "::");
    EXPECT_EQ(s_Print(s_Addr("1:0:0:2:0:0:0:3")), "1:0:0:2::3");
    EXPECT_EQ(s_Print(s_Addr("1:0:0:0:0:0:0:0")), "1::");
    EXPECT_EQ(s_Print(s_Addr("2001:DB8:0:0:1:0:0:1")), "2001:db8::1:0:0:1");
    char small[4];
    TVORN_IPv6Addr a = s_Addr("1:2:3:4:5:6:7:8");
    EXPECT_EQ(VornIPv6ToString(small, sizeof(small), &a), nullptr);
}

TEST(IPv6Text, EmbeddingAndEmptiness)
{
    TVORN_IPv6Addr a = s_Addr("64:ff9b::");
    unsigned int ip = inet_addr("192.0.2.33");
    ASSERT_TRUE(VornIPv4ToIPv6(&a, ip, 96));
    EXPECT_EQ(s_Print(a), "64:ff9b::c000:221");
    EXPECT_EQ(VornIPv6ToIPv4(&a, 96), ip);
    TVORN_IPv6Addr before = a;
    EXPECT_FALSE(VornIPv4ToIPv6(&a, ip, 24));
    EXPECT_EQ(std::memcmp(&a, &before, sizeof(a)), 0);
    EXPECT_EQ(VornIPv6ToIPv4(&a, 24), 0xFFFFFFFFu);
    a = s_Addr("2001:db8:122:344::");
    ASSERT_TRUE(VornIPv4ToIPv6(&a, ip, 40));
    EXPECT_EQ(VornIPv6ToIPv4(&a, 40), ip);
    EXPECT_EQ(a.octet[8], 0);               // octet 8 skipped

    EXPECT_TRUE(VornIsEmptyIPv6(&(a = s_Addr("::"))));
    EXPECT_TRUE(VornIsEmptyIPv6(&(a = s_Addr("::ffff:0.0.0.0"))));
    EXPECT_FALSE(VornIsEmptyIPv6(&(a = s_Addr("::1"))));
    EXPECT_FALSE(VornIsIPv4(&(a = s_Addr("::1"))));
    EXPECT_TRUE(VornIsIPv4(&(a = s_Addr("::1.2.3.4"))));
}

TEST(IPv6Text, ReverseNames)
{
    TVORN_IPv6Addr a;
    ASSERT_NE(VornStringToAddr(&a, "1.2.3.4", 0), nullptr);
    char buf[80];
    ASSERT_NE(VornAddrToDNS(buf, sizeof(buf), &a), nullptr);
    EXPECT_STREQ(buf, "4.3.2.1.in-addr.arpa");
    EXPECT_EQ(VornAddrToDNS(buf, std::strlen("4.3.2.1.in-addr.arpa"), &a), nullptr);
    a = s_Addr("2001:db8::567:89ab");
    ASSERT_NE(VornAddrToDNS(buf, sizeof(buf), &a), nullptr);
    EXPECT_STREQ(buf, "b.a.9.8.7.6.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
    TVORN_IPv6Addr back;
    ASSERT_NE(VornStringToAddr(&back, buf, 0), nullptr);
    EXPECT_EQ(std::memcmp(&a, &back, sizeof(a)), 0);

    for (const char* name : { "4.3.2.1.in-addr.arpa", "4.3.2.1.IN-ADDR.ARPA." }) {
        ASSERT_NE(VornStringToAddr(&a, name, 0), nullptr) << name;
        EXPECT_EQ(s_Print(a, true), "1.2.3.4");
    }
    EXPECT_EQ(VornStringToAddr(&a, "04.3.2.1.in-addr.arpa.", 0), nullptr);
    EXPECT_EQ(VornIPToAddr(&a, "4.3.2.1.in-addr.arpa", 0), nullptr);
}

TEST(IPv6Text, NetworkMembership)
{
    TVORN_IPv6Addr net = s_Addr("2001:db8::"), host = s_Addr("2001:db8::1");
    EXPECT_TRUE(VornIsInIPv6Network(&net, 32, &host));
    EXPECT_FALSE(VornIsInIPv6Network(&host, 32, &host));   // base bits beyond the prefix
    EXPECT_FALSE(VornIsInIPv6Network(&net, 129, &host));
    TVORN_IPv6Addr other = s_Addr("2001:db9::1");
    EXPECT_FALSE(VornIsInIPv6Network(&net, 32, &other));
}
