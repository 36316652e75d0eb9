// The configuration-file search: each case runs in a death-test child,
// because the search path is fixed when the cache is first used.
#include <corelib/metareg.hpp>
#include <corelib/vornreg.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
typedef CMetaRegistry M;

namespace {

// Gives each test a temporary tree with directories a, b and home. Changes to environment and
// working directory are made by Env inside a CHILD body, so they end with that process and cannot
// leak into another case.
class MetaRegistry : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        vorn_test::FreshProcessDeathTests();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vorn_meta_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_Dir = tmpl;
        mkdir((m_Dir + "/a").c_str(), 0700);
        mkdir((m_Dir + "/b").c_str(), 0700);
        mkdir((m_Dir + "/home").c_str(), 0700);
    }
    void TearDown(void) override
    {
        EXPECT_EQ(0, std::system(("rm -rf " + m_Dir).c_str()));
    }
    void Write(const std::string& rel, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a registry reads it.
        std::ofstream(m_Dir + "/" + rel) << text;
    }
    /// The environment of a child: no local config unless asked.
    void Env(const char* config_path)
    {
        // A null pointer removes the variable, which selects the default search path.
        if (config_path) setenv("VORN_CONFIG_PATH", config_path, 1);
        else unsetenv("VORN_CONFIG_PATH");
        unsetenv("VORN");
        unsetenv("VORN_DONT_USE_LOCAL_CONFIG");
        // Home points into the temporary tree, so configuration files of the user running the
        // tests are not picked up.
        setenv("HOME", (m_Dir + "/home").c_str(), 1);
        // Keeps .vornrc files out by default; a test that wants one loaded has to unset this after
        // calling Env.
        setenv("VORN_DONT_USE_VORNRC", "1", 1);
        // Relative entries such as "a:b" are resolved against this directory. If the change fails,
        // exit code 3 makes the case fail, because CHILD accepts only 0.
        if (chdir(m_Dir.c_str()) != 0) _exit(3);
    }
    std::string m_Dir;
};

// Runs the body in a child process and carries its outcome back as the exit code: 0 when no check
// failed, 1 otherwise. The body sits in a lambda so that a failing ASSERT returns from there and
// still reaches the _exit. The macro is variadic because commas in the body would otherwise split
// it into several arguments.
#define CHILD(...)                                                      \
    do {                                                                \
        auto child_ = [&]() { __VA_ARGS__; };                           \
        EXPECT_EXIT({ child_(); _exit(::testing::Test::HasFailure()); }, \
                    ::testing::ExitedWithCode(0), "");                  \
    } while (0)

} // namespace


TEST_F(MetaRegistry, SearchPath)
{
    // Both ':' and ';' separate entries. An empty element stands for the whole default path,
    // inserted in its place: "x::y" gives x, the three defaults, then y. A lone ':' yields the
    // defaults once, not twice.
    struct { const char* value; std::vector<std::string> expect; } cases[] = {
        { nullptr, {".", "HOME", "/etc"} },
        { "x:y", {"x", "y"} },
        { "x;y", {"x", "y"} },
        { "x::y", {"x", ".", "HOME", "/etc", "y"} },
        { ":", {".", "HOME", "/etc"} },
        { "", {} },
    };
    for (const auto& c : cases) {
        CHILD({
            Env(c.value);
            std::vector<std::string> path;
            M::GetDefaultSearchPath(path);
            std::vector<std::string> expect = c.expect;
            for (std::string& e : expect) {
                // The home directory is known only at run time, so the table holds a placeholder
                // that is replaced here.
                if (e == "HOME") e = m_Dir + "/home";
            }
            EXPECT_EQ(expect, path);
        });
    }
    // With VORN_DONT_USE_LOCAL_CONFIG set, the current and home directories drop out of the
    // default path and /etc is what remains.
    CHILD({
        Env(nullptr);
        setenv("VORN_DONT_USE_LOCAL_CONFIG", "", 1);
        setenv("VORN", "", 1);
        std::vector<std::string> path;
        M::GetDefaultSearchPath(path);
        EXPECT_EQ(std::vector<std::string>({"/etc"}), path);
    });
}

TEST_F(MetaRegistry, FindingFiles)
{
    Write("b/x.ini", "[s]\nk = b\n");
    Write("a/dir.ini", "");
    Write("b/a.ini", "");
    Write("b/.vornrc", "[s]\nk = rc\n");
    Write("b/.x.yrc", "");
    mkdir((m_Dir + "/a/x.ini").c_str(), 0700);   // a directory does not count
    // With the path a:b, "x" passes over the directory a/x.ini and ends at b/x.ini. The ini style
    // gives up extensions until a file fits, so b/a.b.c leads to b/a.ini. The hidden style puts a
    // dot before the base name and rc after it while keeping the extension, so b/x.y becomes
    // b/.x.yrc. An unknown style finds nothing, and a path passed as third argument replaces the
    // default one.
    CHILD({
        Env("a:b");
        M& m = M::Instance();
        EXPECT_EQ(m_Dir + "/b/x.ini", m.x_FindRegistry("x", M::eStyle_IniFile));
        EXPECT_EQ(m_Dir + "/b/a.ini", m.x_FindRegistry("b/a.b.c", M::eStyle_IniFile));
        EXPECT_EQ(m_Dir + "/b/.vornrc", m.x_FindRegistry("vorn", M::eStyle_HiddenRc));
        EXPECT_EQ(m_Dir + "/b/.x.yrc", m.x_FindRegistry("b/x.y", M::eStyle_HiddenRc));
        EXPECT_EQ("", m.x_FindRegistry("a/x.ini", M::eStyle_Exact));
        EXPECT_EQ("", m.x_FindRegistry("x", (M::ENameStyle) 7));
        // a relative name with a directory part ignores the search path
        EXPECT_EQ("", m.x_FindRegistry("sub/x", M::eStyle_IniFile));
        EXPECT_EQ(m_Dir + "/a/dir.ini",
                  m.x_FindRegistry("dir.ini", M::eStyle_Exact, m_Dir + "/a"));
    });
}

TEST_F(MetaRegistry, LoadCacheAndReload)
{
    Write("b/c.ini", "[s]\nk = one\n");
    // A registry supplied by the caller is filled and returned in the entry. The second call must
    // fill r2 as well, although the same file was already loaded into r1. The rewrite grows the
    // file from 12 to 15 bytes, so the change shows even if the time stamps are equal. A missing
    // file gives a null registry, not an exception.
    CHILD({
        Env("b");
        CRef<CCompoundRWRegistry> r1(new CCompoundRWRegistry), r2(new CCompoundRWRegistry);
        M::SEntry e1 = M::Load("c", M::eStyle_IniFile, 0, 0, r1.GetPointer());
        EXPECT_EQ(r1.GetPointer(), e1.registry.GetPointer());
        EXPECT_EQ("one", r1->Get("s", "k"));
        M::SEntry e2 = M::Load("c", M::eStyle_IniFile, 0, 0, r2.GetPointer());
        EXPECT_EQ(r2.GetPointer(), e2.registry.GetPointer());
        EXPECT_EQ("one", r2->Get("s", "k"));
        // unchanged: no re-read; changed in size: re-read
        EXPECT_FALSE(e1.Reload());
        Write("b/c.ini", "[s]\nk = second\n");
        M::SEntry e3 = M::Load("c", M::eStyle_IniFile, 0, 0);
        EXPECT_EQ("second", e3.registry->Get("s", "k"));
        EXPECT_TRUE(M::Load("missing", M::eStyle_IniFile).registry.IsNull());
    });
}

TEST_F(MetaRegistry, BaseRegistriesAndCycles)
{
    Write("b/main.ini", "[VORN]\n.Inherits = base1 base2\n[s]\nk = main\n");
    Write("b/base1.ini", "[s]\nk = base1\none = 1\n");
    // Closes a cycle, as main inherits from base2 and base2 from main; loading has to end all the
    // same. The file has no .ini extension, so a base must also be found under its bare name.
    Write("b/base2", "[s]\ntwo = 2\none = 2\n[VORN]\n.Inherits = main\n");
    // The file's own values come first, then the bases in the order listed: k is set in main and
    // base1 and reads "main", one is set in both bases and reads "1", while two exists in base2
    // alone and is still found.
    CHILD({
        Env("b");
        vorn_test::CDiagCapture capture;
        M::SEntry e = M::Load("main", M::eStyle_IniFile);
        ASSERT_TRUE(e.registry.NotNull());
        CCompoundRWRegistry& reg = dynamic_cast<CCompoundRWRegistry&>(*e.registry);
        EXPECT_EQ("main", reg.Get("s", "k"));
        EXPECT_EQ("1", reg.Get("s", "one"));   // the first base ranks higher
        EXPECT_EQ("2", reg.Get("s", "two"));
        EXPECT_TRUE(reg.FindByName(".base:base1").NotNull());
        EXPECT_TRUE(reg.FindByName(".base:base2").NotNull());
    });
}

TEST_F(MetaRegistry, BrokenSystemFileIsLeftOut)
{
    // The valid entry stands before the broken line, so a loader that kept what it had read so far
    // would be caught by k being present.
    Write("b/.vornrc", "[s]\nk = half\nbroken\n");
    CHILD({
        Env("b");
        unsetenv("VORN_DONT_USE_VORNRC");
        vorn_test::CDiagCapture capture;
        CVornRegistry reg;
        EXPECT_FALSE(reg.IncludeVornrcIfAllowed());
        vorn_test::FindPost(capture.Posted(), "CVornRegistry: Syntax error in"
                            " system-wide configuration file: ");
        EXPECT_EQ("", reg.Get("s", "k"));   // not half-loaded
    });
}

TEST_F(MetaRegistry, OverridesFile)
{
    Write("over.ini", "[s]\nk = over\n");
    // The overrides file beats the registry's own file key by key: k is in both and becomes
    // "over", while only has no override and keeps its value.
    CHILD({
        Env("b");
        setenv("VORN_CONFIG_OVERRIDES", (m_Dir + "/over.ini").c_str(), 1);
        std::istringstream file("[s]\nk = file\nonly = f\n");
        CVornRegistry reg(file);
        EXPECT_EQ("over", reg.Get("s", "k"));
        EXPECT_EQ("f", reg.Get("s", "only"));
        EXPECT_TRUE(reg.FindByName(".overrides").NotNull());
    });
    // Naming a file that does not exist is reported in a post but does not stop construction, and
    // no .overrides part is added.
    CHILD({
        Env("b");
        setenv("VORN_CONFIG_OVERRIDES", "/no/such.ini", 1);
        vorn_test::CDiagCapture capture(eDiag_Info);
        CVornRegistry first, second;
        vorn_test::FindPost(capture.Posted(), "VORN_CONFIG_OVERRIDES names"
                            " nonexistent file /no/such.ini");
        EXPECT_TRUE(first.FindByName(".overrides").IsNull());
    });
}
