// Server information records: reading and writing the text form, sizes,
// copies and comparison.

#include <connect/vorn_server_info.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;

namespace {

// The unique_ptr below needs this deleter because the library's records are released with free();
// the default delete on such memory would be undefined behaviour.
struct SFree {
    void operator()(void* p) const { std::free(p); }
};
typedef std::unique_ptr<SSERV_Info, SFree> TInfo;

// Text that cannot be read gives an empty pointer, so the tests judge validity by comparing the
// result with nullptr.
TInfo s_Read(const std::string& text, const char* name = nullptr)
{
    return TInfo(SERV_ReadInfoEx(text.c_str(), name, 0));
}

// Takes over the text from SERV_WriteInfo and frees it after copying. A null result becomes
// "(null)", since building a std::string from a null pointer is undefined; the comparison then
// simply fails and shows that word.
std::string s_Write(const SSERV_Info* info)
{
    char* s = SERV_WriteInfo(info);
    std::string r = s ? s : "(null)";
    std::free(s);
    return r;
}

}  // namespace

TEST(ServerInfo, ValidityOfRecords)
{
    // Several neighbours differ in one detail to pin down one rule. The two H=x.org lines, for
    // example, show that the presence of $ is what counts and not its value, as $=no is enough to
    // make the record valid.
    struct SCase {
        const char* text;
        bool valid;
    } cases[] = {
        { "STANDALONE 10.0.0.1", false },            // no port
        { "STANDALONE 10.0.0.1:80", true },
        { "HTTP 10.0.0.1:80", false },               // no path
        { "HTTP 10.0.0.1:80 /cgi?x=1", true },
        { "VORND 10.0.0.1:1 '' L=yes L=no", false }, // repeated key
        { "VORND 10.0.0.1:1 '' Q=1", false },        // unknown key
        { "HTTP 10.0.0.1:80 /p S=yes", false },      // S not for HTTP
        { "VORND 10.0.0.1:1 '' A=T Tovin", false },  // flag word and A key
        { "VORND 10.0.0.1:1 '' A=Q", false },
        { "VORND 10.0.0.1:1 '' A=", false },         // an empty A is never ignored
        { "VORND 10.0.0.1:1 '' R=", true },          // other empty keys at the end are
        { "VORND 10.0.0.1:1 '' Regular Tovin", false },
        { "VORND 10.0.0.1:1 '' RegularInter X=no", false },
        { "VORND 10.0.0.1:1 '' L=maybe", false },
        { "VORND 10.0.0.1:1 '' L=yesno", false },
        { "VORND 10.0.0.1:1 '' R=1x", false },
        { "DNS 10.0.0.1 P=yes", false },             // P not for DNS
        { "STANDALONE 10.0.0.1:80 H=x.org", false }, // H without $ on STANDALONE
        { "STANDALONE 10.0.0.1:80 H=x.org $=no", true },
        { "STANDALONE 10.0.0.1:99999", false },
        { "HTTPS 10.0.0.1:80 /p", false },
        { "FIREWALL 10.0.0.1:5 STANDALONE", true },
        { "[::1]:5", false },
        { "", false },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.valid, s_Read(c.text) != nullptr) << c.text;
    }
}

TEST(ServerInfo, FieldsAndWriteBack)
{
    TInfo s = s_Read("STANDALONE 10.0.0.1:80");
    ASSERT_TRUE(s);
    // Neither L nor R is in the text, so these are the defaults: a local site and a rate of zero.
    EXPECT_EQ(fSERV_Local, s->site);
    EXPECT_EQ(0.0, s->rate);
    EXPECT_EQ(80, s->port);

    // The text after the path is split at the question mark into path and arguments, and the
    // writer joins them again. It also spells out L, R and T, which the input left to their
    // defaults.
    TInfo h = s_Read("HTTP 10.0.0.1:80 /cgi?x=1");
    ASSERT_TRUE(h);
    EXPECT_STREQ("/cgi", SERV_HTTP_PATH(h.get()));
    EXPECT_STREQ("x=1", SERV_HTTP_ARGS(h.get()));
    EXPECT_EQ("HTTP 10.0.0.1:80 /cgi?x=1 L=yes R=0.000 T=0", s_Write(h.get()));

    TInfo d = TInfo(SERV_CreateVorndInfo(SOCK_HostToNetLong(0x0A000001), 5555, nullptr));
    d->rate = 1.0;
    EXPECT_EQ("VORND 10.0.0.1:5555 '' L=yes R=1.00 S=no T=0", s_Write(d.get()));

    // Default ports: 80, or 443 when a $ key was given whatever its value.
    EXPECT_EQ(80, s_Read("VORND 10.0.0.1 ''")->port);
    EXPECT_EQ(443, s_Read("VORND 10.0.0.1 '' $=no")->port);

    TInfo t = s_Read("VORND 10.0.0.1:1 '' A=T");
    ASSERT_TRUE(t);
    EXPECT_EQ(eSERV_Tovin, t->algo);
    // The leading space makes sure that A=T stands as a key of its own and is not the tail of
    // another word.
    EXPECT_NE(std::string::npos, s_Write(t.get()).find(" A=T"));

    TInfo v6 = s_Read("STANDALONE [2001:db8::1]:443");
    ASSERT_TRUE(v6);
    // An IPv6 address does not fit the 32-bit host field, which holds all ones instead. The
    // address itself is not lost, as the written text below shows.
    EXPECT_EQ(0xFFFFFFFFu, v6->host);
    EXPECT_EQ(443, v6->port);
    // A position of 0 means the text starts this way; the attributes after the space are left
    // unchecked.
    EXPECT_EQ(0u, s_Write(v6.get()).find("STANDALONE [2001:db8::1]:443 "));

    // Every written record reads back as an equal one with the same text.
    for (const char* text : { "HTTP_POST 127.0.0.1:8080 /a/b?c=d&e C=application/x-www-form H=w.x.y P=yes $=yes X=yes",
                              "FIREWALL 10.1.2.3:5 VORND B=-2.00 R=3.50 T=7",
                              "DNS 10.1.2.3 L=no" }) {
        TInfo a = s_Read(text);
        ASSERT_TRUE(a) << text;
        // The second record is read from the writer's output and not from the literal, so the
        // literals may leave out defaults or order their keys freely and the comparison still
        // holds.
        TInfo b = s_Read(s_Write(a.get()));
        ASSERT_TRUE(b) << s_Write(a.get());
        EXPECT_TRUE(SERV_EqualInfo(a.get(), b.get()));
        EXPECT_EQ(s_Write(a.get()), s_Write(b.get()));
        EXPECT_EQ(SERV_SizeOfInfo(a.get()), SERV_SizeOfInfo(b.get()));
    }
}

TEST(ServerInfo, NumbersAreClamped)
{
    struct SCase {
        const char* attr;
        double rate;
        double coef;
    } cases[] = {
        { "R=0.0004", 0.0, 0.0 },
        { "R=0.0007", 0.001, 0.0 },
        { "R=-200000", -100000.0, 0.0 },
        { "B=0.007", 0.0, 0.01 },
        { "B=500", 0.0, 100.0 },
        { "B=-0.004", 0.0, 0.0 },
    };
    // Small values show the rounding: R keeps three decimals, so 0.0004 becomes 0 and 0.0007
    // becomes 0.001, while B keeps two, so 0.007 becomes 0.01 and -0.004 becomes 0. Large ones
    // stop at a bound: -200000 at -100000 for R, 500 at 100 for B.
    for (const SCase& c : cases) {
        TInfo i = s_Read(std::string("VORND 10.0.0.1:1 '' ") + c.attr);
        ASSERT_TRUE(i) << c.attr;
        EXPECT_DOUBLE_EQ(c.rate, i->rate) << c.attr;
        EXPECT_DOUBLE_EQ(c.coef, i->coef) << c.attr;
    }
}

TEST(ServerInfo, NamesCopiesAndComparison)
{
    TInfo a = s_Read("VORND 10.0.0.1:1 argv", "one");
    TInfo b = s_Read("VORND 10.0.0.1:1 argv", "two");
    ASSERT_TRUE(a && b);
    EXPECT_STREQ("one", SERV_NameOfInfo(a.get()));
    // The names "one" and "two" do not count in the comparison, but the argument word does, as the
    // record with "other" shows.
    EXPECT_TRUE(SERV_EqualInfo(a.get(), b.get()));
    TInfo c = s_Read("VORND 10.0.0.1:1 other");
    EXPECT_FALSE(SERV_EqualInfo(a.get(), c.get()));

    TInfo copy(SERV_CopyInfoEx(a.get(), "three"));
    EXPECT_STREQ("three", SERV_NameOfInfo(copy.get()));
    EXPECT_TRUE(SERV_EqualInfo(a.get(), copy.get()));

    TInfo dns = s_Read("DNS 10.0.0.1");
    ASSERT_TRUE(dns);
    EXPECT_STREQ("", SERV_NameOfInfo(dns.get()));
    TInfo named(SERV_CopyInfoEx(dns.get(), "svc"));
    // A DNS record has a flag telling whether it carries a name. Copying with a new name must set
    // it; without a name the lookup above gives an empty string, not null.
    EXPECT_EQ(1, named->u.dns.name);
    EXPECT_STREQ("svc", SERV_NameOfInfo(named.get()));

    // A host name with a dot becomes the virtual host of an HTTP record.
    TInfo lh = s_Read("HTTP localhost.:80 /x");
    // Reading this record depends on the host name being resolved on the machine, so a null result
    // skips the checks instead of failing the test.
    if (lh) {
        ASSERT_NE(nullptr, SERV_HostOfInfo(lh.get()));
        // vhost is the length of the host text, so the string is built from pointer and length and
        // does not count on a terminator.
        EXPECT_EQ("localhost.", std::string(SERV_HostOfInfo(lh.get()), lh->vhost));
    }
    TInfo hv = s_Read("HTTP 10.0.0.1:80 /x H=v.example");
    ASSERT_TRUE(hv);
    EXPECT_EQ("v.example", std::string(SERV_HostOfInfo(hv.get()), hv->vhost));

    EXPECT_STREQ("", SERV_TypeStr(static_cast<ESERV_Type>(64)));
    // HTTPS must not be taken for HTTP followed by one more letter.
    EXPECT_EQ(nullptr, SERV_ReadType("HTTPS", nullptr));
    EXPECT_EQ(0u, SERV_SizeOfInfo(nullptr));
    // STANDALONE is not an HTTP type, so the creation is refused although a path is given.
    EXPECT_EQ(nullptr, SERV_CreateHttpInfo(fSERV_Standalone, 0, 1, "/", nullptr));
}
