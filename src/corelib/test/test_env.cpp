#include <corelib/vornenv.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <cstdlib>

using namespace vorn;
using vorn_test::CDiagCapture;

TEST(Environment, CacheAndChanges)
{
    unsetenv("VORN_TEST_ENV_A");
    CVornEnvironment env(static_cast<const char* const*>(nullptr));
    bool found = true;
    EXPECT_EQ("", env.Get("VORN_TEST_ENV_A", &found));
    EXPECT_FALSE(found);
    setenv("VORN_TEST_ENV_A", "later", 1);   // behind the object's back
    EXPECT_EQ("", env.Get("VORN_TEST_ENV_A", &found));
    EXPECT_FALSE(found);

    env.Set("VORN_TEST_ENV_A", "");
    EXPECT_EQ("", env.Get("VORN_TEST_ENV_A", &found));
    EXPECT_TRUE(found);
    std::list<std::string> names;
    env.Enumerate(names, "VORN_TEST_ENV_");
    EXPECT_TRUE(names.empty());
    env.Set("VORN_TEST_ENV_A", "set");
    EXPECT_STREQ("set", getenv("VORN_TEST_ENV_A"));
    env.Unset("VORN_TEST_ENV_A");
    EXPECT_EQ(nullptr, getenv("VORN_TEST_ENV_A"));
    EXPECT_EQ("", env.Get("VORN_TEST_ENV_A", &found));
    EXPECT_FALSE(found);

    const char* arr[] = { "K=L=M", "=X", "E=", "bad", nullptr };
    CDiagCapture capture;
    env.Reset(arr);
    capture.ExpectOne(eDiag_Error, 101, 3, "CVornEnvironment: bad string 'bad'");
    EXPECT_EQ("L=M", env.Get("K"));
    EXPECT_EQ("X", env.Get(""));
    env.Enumerate(names);
    EXPECT_EQ(std::list<std::string>({"", "E", "K"}), names);
    env.Reset(nullptr);
    EXPECT_EQ("L=M", env.Get("K"));
}

TEST(Environment, AutoVariable)
{
    setenv("VORN_TEST_ENV_B", "old", 1);
    unsetenv("VORN_TEST_ENV_C");
    {
        CAutoEnvironmentVariable b("VORN_TEST_ENV_B", "");
        CAutoEnvironmentVariable c("VORN_TEST_ENV_C", "new");
        EXPECT_EQ(nullptr, getenv("VORN_TEST_ENV_B"));
        EXPECT_STREQ("new", getenv("VORN_TEST_ENV_C"));
    }
    EXPECT_STREQ("old", getenv("VORN_TEST_ENV_B"));
    EXPECT_EQ(nullptr, getenv("VORN_TEST_ENV_C"));
    CEnvironmentCleaner clean("VORN_TEST_ENV_B", nullptr);
    EXPECT_EQ(nullptr, getenv("VORN_TEST_ENV_B"));
}

TEST(Arguments, ResetNamesAndShift)
{
    const char* argv[] = { "/usr/local/bin/prog", "x", "y" };
    CVornArguments args(3, argv);
    EXPECT_EQ("prog", args.GetProgramBasename());
    EXPECT_EQ("/usr/local/bin/", args.GetProgramDirname());
    EXPECT_THROW(args.Reset(-1, argv), CArgumentsException);
    EXPECT_THROW(args.Reset(2, nullptr), CArgumentsException);
    EXPECT_EQ(3u, args.Size());
    args.Shift(5);
    EXPECT_EQ(1u, args.Size());
    args.Shift(0);
    EXPECT_EQ(1u, args.Size());

    args.Reset(0, nullptr);
    EXPECT_EQ(0u, args.Size());
    EXPECT_EQ("vorn", args.GetProgramName());
    args.SetProgramName("a:b");
    EXPECT_EQ("b", args.GetProgramBasename());
    EXPECT_EQ("a:", args.GetProgramDirname());
    EXPECT_EQ("", CVornArguments(1, argv + 1).GetProgramDirname());

    const char* with_null[] = { "p", nullptr, "third" };
    CDiagCapture capture(eDiag_Info);
    args.Reset(3, with_null);
    capture.ExpectOne(eDiag_Warning, 101, 5, "CVornArguments() -- NULL cmd.-line arg #1");
    EXPECT_EQ("third", args[1]);

    const std::string& real = args.GetProgramName(eLinks_Follow);
    EXPECT_EQ('/', real[0]);
    CVornArguments copy(args);
    EXPECT_EQ(real, copy.GetProgramName(eLinks_Follow));
    CVornArguments assigned(1, argv);
    assigned.SetProgramName("", "/kept");
    assigned = args;
    EXPECT_EQ("/kept", assigned.GetProgramName(eLinks_Follow));
}
