#include <corelib/version.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;

TEST(VersionInfo, Parsing)
{
    struct { const char* text; int ma, mi, pa; } good[] = {
        {"3.4", 3, 4, 0}, {"3.4.", 3, 4, 0}, {"3.4.5 beta", 3, 4, 5},
        {"10.0.17", 10, 0, 17},
    };
    for (const auto& c : good) {
        CVersionInfo v(c.text);
        EXPECT_EQ(c.ma, v.GetMajor()) << c.text;
        EXPECT_EQ(c.mi, v.GetMinor()) << c.text;
        EXPECT_EQ(c.pa, v.GetPatchLevel()) << c.text;
    }
    for (const char* bad : {"3.4 beta", "3", "x.1", "3.x", "3.4.-1", ""}) {
        EXPECT_THROW(CVersionInfo v(bad), CStringException) << bad;
    }
    CVersionInfo kept(1, 2, 3, "name");
    EXPECT_THROW(kept.FromStr("junk"), CStringException);
    EXPECT_EQ("1.2.3 (name)", kept.Print());
}

TEST(VersionInfo, ParseVersionString)
{
    struct { const char* text; const char* name; int ma, mi, pa; } cases[] = {
        {"prog 3.4.5", "prog", 3, 4, 5},
        {"prog version 3.4.5", "prog", 3, 4, 5},
        {"prog v. 3.4.5", "prog", 3, 4, 5},
        {"3.4.5 (prog)", "prog", 3, 4, 5},
        {"3.4.5", "", 3, 4, 5},
        {"prog", "prog", 0, 0, 0},
        {"p 3.4.5", "", 3, 4, 5},
        {"server 1.2.3", "ser", 1, 2, 3},
    };
    for (const auto& c : cases) {
        std::string name = "stale";
        CVersionInfo v;
        ParseVersionString(c.text, &name, &v);
        EXPECT_EQ(c.name, name) << c.text;
        EXPECT_EQ(c.ma, v.GetMajor()) << c.text;
        EXPECT_EQ(c.mi, v.GetMinor()) << c.text;
        EXPECT_EQ(c.pa, v.GetPatchLevel()) << c.text;
    }
    struct { const char* text; const char* msg; } bad[] = {
        {"prog (3.4.5", "Version string format error"},
        {"   ", "Version string is empty"},
        {"", "Version string is empty"},
        {"prog version x", "Invalid version format"},
    };
    for (const auto& c : bad) {
        std::string name;
        CVersionInfo v;
        try {
            ParseVersionString(c.text, &name, &v);
            ADD_FAILURE() << c.text;
        }
        catch (CStringException& e) {
            EXPECT_NE(std::string::npos, e.GetMsg().find(c.msg)) << c.text;
        }
    }
}

TEST(VersionInfo, MatchAndBetter)
{
    CVersionInfo v(1, 2, 3);
    struct { int ma, mi, pa; CVersionInfo::EVersionMatch m; } cases[] = {
        {1, 2, 3, CVersionInfo::eMatch_Full}, {1, 2, 4, CVersionInfo::eMatch_Conditional},
        {1, 2, 2, CVersionInfo::eMatch_Backward}, {1, 3, 0, CVersionInfo::eMatch_None},
        {1, 1, 9, CVersionInfo::eMatch_Backward}, {2, 2, 3, CVersionInfo::eMatch_None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m, v.Match(CVersionInfo(c.ma, c.mi, c.pa)));
    }
    CVersionInfo any(CVersionInfo::kVersionWildcard);
    int bm = -1, bn = -1, bp = -1;
    EXPECT_TRUE(IsBetterVersion(any, CVersionInfo(1, 0, 0), bm, bn, bp));
    EXPECT_TRUE(IsBetterVersion(any, CVersionInfo(0, 5, 0), bm, bn, bp));
    EXPECT_EQ(0, bm);
    EXPECT_EQ(5, bn);
    EXPECT_FALSE(IsBetterVersion(CVersionInfo(2, 0, 0), CVersionInfo(1, 9, 9), bm, bn, bp));
}

TEST(Version, PrintForms)
{
    EXPECT_EQ("", CVersionInfo().Print());
    EXPECT_EQ("1.0", CVersionInfo(1, -1, -1).Print());
    EXPECT_EQ("<version_info major=\"3\" minor=\"4\" patch_level=\"5\"/>\n",
              CVersionInfo(3, 4, 5).PrintXml());
    EXPECT_EQ("{\"major\": \"2\", \"minor\": \"7\", \"patch_level\": \"1\"}",
              CVersionInfo(2, 7, 1).PrintJson());
    EXPECT_EQ("lib: 1.2.3", CComponentVersionInfo("lib", 1, 2, 3).Print());

    CVersion ver(CVersionInfo(1, 2, 3));
    EXPECT_EQ(0u, ver.Print("app", 0x05).find("app: 1.2.3\n Package: tovin "));
    EXPECT_EQ("{\n  \"vorn_version\": {\n    \"version_info\": "
              "{\"major\": \"1\", \"minor\": \"2\", \"patch_level\": \"3\"}\n  }\n}\n",
              ver.PrintJson("", 0x01));
    EXPECT_NE(std::string::npos, ver.PrintJson("", 0x03).find("\"components\": []"));
    EXPECT_EQ("{\n  \"vorn_version\": {\n\n  }\n}\n", ver.PrintJson("", 0));
    ver.AddComponentVersion("zlib", 1, 3, 0);
    EXPECT_NE(std::string::npos, ver.Print("app", 0x02).find(" zlib: 1.3.0\n"));
    EXPECT_NE(std::string::npos,
              ver.PrintXml("a&b", 0x01).find("<appname>a&amp;b</appname>"));
}
