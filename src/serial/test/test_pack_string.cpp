// The string pool and its read hooks.  The pack-strings switch is read once
// per process: this file runs in a process of its own.

#include "serial_test_util.hpp"
#include <serial/pack_string.hpp>
#include <cstdlib>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

// First in the file: the switch is read on the first use in the process.
TEST(PackString, EnvironmentFlag)
{
    setenv("VORN_TEST_FLAG", "no", 1);
    EXPECT_FALSE(CPackString::s_GetEnvFlag("VORN_TEST_FLAG", true));
    setenv("VORN_TEST_FLAG", "0", 1);
    EXPECT_FALSE(CPackString::s_GetEnvFlag("VORN_TEST_FLAG", true));
    setenv("VORN_TEST_FLAG", "Yes", 1);
    EXPECT_TRUE(CPackString::s_GetEnvFlag("VORN_TEST_FLAG", false));
    unsetenv("VORN_TEST_FLAG");
    EXPECT_TRUE(CPackString::s_GetEnvFlag("VORN_TEST_FLAG", true));

    // switched off: no sharing, and assignment through the pool is refused
    setenv("VORN_SERIAL_PACK_STRINGS", "no", 1);
    EXPECT_FALSE(CPackString::TryStringPack());
    std::string a("v"), b;
    EXPECT_FALSE(CPackString::x_Assign(b, a));
}

TEST(PackString, LimitsDecideWhatIsPooled)
{
    CPackString pack(4, 2);
    struct SCase { const char* text; bool added; };
    const SCase cases[] = {
        { "abcd", true }, { "abcde", false }, { "a", true }, { "b", false }, { "a", false },
    };
    for (const SCase& c : cases) {
        std::string s(c.text);
        EXPECT_EQ(pack.Pack(s), c.added) << c.text;
        EXPECT_EQ(s, c.text);
    }
    EXPECT_EQ(pack.GetCompressedIn(), 3u);
    EXPECT_EQ(pack.GetCompressedOut(), 2u);
    EXPECT_EQ(pack.GetSkipped(), 2u);

    // the character form gives the value in every case
    std::string s;
    EXPECT_FALSE(pack.Pack(s, "abcdefg", 7));
    EXPECT_EQ(s, "abcdefg");
    EXPECT_FALSE(pack.Pack(s, "zz", 2));      // pool full
    EXPECT_EQ(s, "zz");
    EXPECT_FALSE(pack.Pack(s, "a", 1));
    EXPECT_EQ(s, "a");
    EXPECT_EQ(pack.GetSkipped(), 4u);
}

TEST(PackString, DumpStatistics)
{
    CPackString pack;
    for (const char* t : {"x", "x", "y", "x"}) {
        std::string s(t);
        pack.Pack(s);
    }
    std::ostringstream out;
    pack.DumpStatistics(out);
    EXPECT_EQ(out.str(),
              "         1 : \"y\"\n"
              "         3 : \"x\"\n"
              "         4 = 4 -> 2 strings\n"
              "         0 skipped\n");
}

TEST(PackString, ClassHookReadsTheMemberThroughThePool)
{
    CRef<CPackStringClassHook> hook(new CPackStringClassHook(8, 8));
    CLogIStream in;
    const CClassTypeInfo* point = static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
    CMemberInfo* label = const_cast<CMemberInfo*>(point->GetMemberInfo(3));
    label->SetLocalReadHook(in, hook.GetPointer());
    SPoint p1, p2;
    for (int i = 0;  i < 2;  ++i) {
        in.Add("1");
        in.Add("2");
        in.Add("same");
    }
    // the test stream reads members directly; run the member's function
    for (SPoint* p : {&p1, &p2}) {
        point->GetMemberInfo(1)->ReadMember(in, p);
        point->GetMemberInfo(2)->ReadMember(in, p);
        label->ReadMember(in, p);
    }
    EXPECT_EQ(p1.label, "same");
    EXPECT_EQ(p2.label, "same");
    EXPECT_EQ(hook->GetPackString().GetCompressedIn(), 2u);
    EXPECT_EQ(hook->GetPackString().GetCompressedOut(), 1u);
    label->ResetLocalReadHook(in);
}
