#include <corelib/vornreg.hpp>
#include <corelib/env_reg.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <cstdlib>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

using namespace vorn;
using vorn_test::CDiagCapture;
using vorn_test::FindPost;

namespace {

typedef IRegistry R;

CRef<CMemoryRegistry> s_Read(const std::string& text, R::TFlags flags = 0)
{
    CRef<CMemoryRegistry> reg(new CMemoryRegistry);
    std::istringstream is(text);
    reg->Read(is, flags);
    return reg;
}

std::string s_Write(const IRegistry& reg, R::TFlags flags = 0)
{
    std::ostringstream os;
    EXPECT_TRUE(reg.Write(os, flags));
    return os.str();
}

} // namespace


TEST(Registry, NameRules)
{
    EXPECT_TRUE(R::IsNameSection("a-b.c/d_E9", 0));
    EXPECT_FALSE(R::IsNameSection("a b", 0));
    EXPECT_TRUE(R::IsNameSection("a b", R::fSpacesInNames));
    EXPECT_FALSE(R::IsNameSection("", 0));
    EXPECT_TRUE(R::IsNameSection("", R::fEmptySectionName));
    EXPECT_FALSE(R::IsNameEntry("", R::fEmptySectionName));
    EXPECT_FALSE(R::IsNameSection("caf\xc3\xa9", 0));
    EXPECT_FALSE(R::IsNameEntry("[]", 0));
}

TEST(Registry, GetSetAndFlags)
{
    CMemoryRegistry reg;
    EXPECT_TRUE(reg.Set("Section", "Name", "v", 0, "c"));
    EXPECT_EQ("v", reg.Get(" section ", " NAME "));
    EXPECT_EQ(";c\n", reg.GetComment("Section", "Name"));
    EXPECT_EQ("", reg.Get("sec", "a b"));
    EXPECT_FALSE(reg.Set("sec", "a b", "x"));
    EXPECT_TRUE(reg.Set("sec", "a b", "x", R::fSpacesInNames));
    EXPECT_EQ("x", reg.Get("sec", "a b", R::fSpacesInNames));
    EXPECT_EQ("", reg.Get("", "name"));

    EXPECT_TRUE(reg.Set("t", "blank", " \t \r", R::fTrimValue));
    EXPECT_EQ("", reg.Get("t", "blank"));
    EXPECT_TRUE(reg.Set("t", "lf", "  a\nb  ", R::fTrimValue));
    EXPECT_EQ("a\nb", reg.Get("t", "lf"));

    EXPECT_FALSE(reg.Set("Section", "Name", "w", R::fKeepExisting, "other"));
    EXPECT_EQ("v", reg.Get("Section", "Name"));
    EXPECT_EQ(";c\n", reg.GetComment("Section", "Name"));

    EXPECT_EQ(0x108, IRWRegistry::AssessImpact(0, IRWRegistry::eRead));
    EXPECT_EQ(0x9, IRWRegistry::AssessImpact(R::fLayerTransient, IRWRegistry::eSet));
    EXPECT_EQ(0x909, IRWRegistry::AssessImpact(0xFFFF, (IRWRegistry::EOperation) 0));

    CMemoryRegistry cased(R::fSectionNameCase);
    cased.Set("Sec", "n", "1");
    EXPECT_EQ("", cased.Get("SEC", "n"));
    EXPECT_EQ("1", cased.Get("Sec", "N"));
}

TEST(Registry, TypedGetters)
{
    CMemoryRegistry reg;
    reg.Set("s", "yes", "Yes");
    reg.Set("s", "bad", "maybe");
    reg.Set("s", "num", "42");
    reg.Set("s", "real", "2.5");
    EXPECT_TRUE(reg.GetBool("s", "yes", false));
    EXPECT_EQ(42, reg.GetInt("s", "num", 0));
    EXPECT_EQ(7, reg.GetInt("s", "none", 7));
    EXPECT_DOUBLE_EQ(2.5, reg.GetDouble("s", "real", 0));
    EXPECT_TRUE(reg.GetBool("s", "bad", true, 0, R::eErrReturn));
    {
        CDiagCapture capture;
        EXPECT_FALSE(reg.GetBool("s", "bad", false, 0, R::eErrPost));
        ASSERT_EQ(1u, capture.Posted().size());
        EXPECT_EQ(110, capture.Posted()[0].err_code);
        EXPECT_EQ(2, capture.Posted()[0].err_subcode);
    }
    try {
        reg.GetBool("s", "bad", false);
        FAIL() << "no exception";
    }
    catch (CStringException& e) {
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find("IRegistry::GetBool(): [s]bad"));
    }
}

TEST(MemoryRegistry, ClearedAndRemovedSections)
{
    CMemoryRegistry reg;
    reg.Set("s", "e", "");
    EXPECT_TRUE(reg.HasEntry("s"));
    EXPECT_FALSE(reg.HasEntry("s", "e"));
    EXPECT_TRUE(reg.HasEntry("s", "e", R::fKeepCleared));
    std::list<std::string> entries;
    reg.EnumerateEntries("s", &entries);
    EXPECT_TRUE(entries.empty());

    reg.Set("t", "only", "1");
    reg.Set("t", "only", "");
    std::list<std::string> sections;
    reg.EnumerateSections(&sections);
    EXPECT_EQ(std::list<std::string>({"s"}), sections);
    EXPECT_FALSE(reg.HasEntry("t"));
    reg.EnumerateSections(&sections, R::fKeepCleared);
    EXPECT_EQ(std::list<std::string>({"s", "t"}), sections);
    reg.Set("t", "other", "x");
    EXPECT_TRUE(reg.HasEntry("t"));

    reg.Set("u", "e", "1");
    reg.SetComment("inside", "u", "[]");
    EXPECT_TRUE(reg.Unset("u", "e"));
    EXPECT_FALSE(reg.HasEntry("u", "", R::fKeepCleared));

    reg.SetComment("", "s", "");   // no section comment, no in-section one
    EXPECT_TRUE(reg.SetComment("", "s", ""));
    EXPECT_FALSE(reg.SetComment("x", "s", "missing"));

    CMemoryRegistry only_comment;
    only_comment.SetComment("# file");
    EXPECT_FALSE(only_comment.Empty());
    EXPECT_TRUE(only_comment.Modified());
}


// Malformed files: the exception names the file and the line.
TEST(RegistryFormat, ParseErrors)
{
    struct { const char* text; int code; size_t line; const char* msg; } cases[] = {
        { "[]\n", CRegistryException::eSection, 1,
          "Invalid registry section in f.ini (']' is missing): `[]'" },
        { "\n[   ]\n", CRegistryException::eSection, 2,
          "Unnamed registry section in f.ini: `[   ]'" },
        { "[a b]\n", CRegistryException::eSection, 1,
          "Invalid registry section name in f.ini: `[a b]'" },
        { "[s]\nnoequals\n", CRegistryException::eEntry, 2,
          "Invalid registry entry format in f.ini: 'noequals'" },
        { "[s]\n=v\n", CRegistryException::eEntry, 2,
          "Invalid registry entry name in f.ini: '=v'" },
        { "[s]\nk = a\"b\n", CRegistryException::eValue, 2,
          "Single(unescaped) '\"' in the middle of registry value in f.ini:"
          " 'k = a\"b'" },
        { "[s]\nk = a\\\n", CRegistryException::eValue, 2,
          "Badly placed '\\' in the registry value in f.ini: 'k = a\\'" },
        { "[s]\nk = \\x\n", CRegistryException::eValue, 2,
          "Badly placed '\\' in the registry value in f.ini: 'k = \\x'" },
    };
    for (const auto& c : cases) {
        CMemoryRegistry reg;
        std::istringstream is(c.text);
        try {
            reg.Read(is, 0, "f.ini");
            ADD_FAILURE() << "accepted: " << c.text;
        }
        catch (CRegistryException& e) {
            EXPECT_EQ(c.code, e.GetErrCode()) << c.text;
            EXPECT_EQ(c.line, e.GetPos()) << c.text;
            EXPECT_NE(std::string::npos, e.GetMsg().find(c.msg))
                << e.GetMsg();
        }
    }
}

TEST(RegistryFormat, SkipBadLinesGoesOn)
{
    CDiagCapture capture;
    CRef<CMemoryRegistry> reg =
        s_Read("[s]\nbad\nk = 1\n[a b]\nx = 2\n[t]\ny = 3\n", R::fSkipBadLines);
    EXPECT_EQ("1", reg->Get("s", "k"));
    EXPECT_EQ("", reg->Get("s", "x"));
    EXPECT_EQ("3", reg->Get("t", "y"));
    EXPECT_EQ(2u, capture.Posted().size());
}

TEST(RegistryFormat, ValuesQuotesAndContinuations)
{
    CRef<CMemoryRegistry> reg = s_Read(
        "\xEF\xBB\xBF"
        "  [ sec ]  trailing text\n"
        "two = a=b\n"
        "empty =\n"
        "quoted = \"  keep  \"\n"
        "open = \"x\n"
        "close = x\"\n"
        "esc = say \\\"hi\\\"\n"
        "pair = \"\"\n"
        "cont = one \\\n"
        "   two  \n"
        "even = a\\\\\n"
        "octal = \\101\\x42\\t\n");
    EXPECT_EQ("a=b", reg->Get("sec", "two"));
    EXPECT_TRUE(reg->HasEntry("sec", "empty", R::fKeepCleared));
    EXPECT_EQ("  keep  ", reg->Get("sec", "quoted"));
    EXPECT_EQ("x", reg->Get("sec", "open"));
    EXPECT_EQ("x", reg->Get("sec", "close"));
    EXPECT_EQ("say \"hi\"", reg->Get("sec", "esc"));
    EXPECT_EQ("", reg->Get("sec", "pair"));
    EXPECT_EQ("one \ntwo", reg->Get("sec", "cont"));
    EXPECT_EQ("a\\", reg->Get("sec", "even"));
    EXPECT_EQ("AB\t", reg->Get("sec", "octal"));
    EXPECT_FALSE(reg->Modified());
}

TEST(RegistryFormat, Utf16WithMark)
{
    std::string utf8 = "[s]\nk = v\n";
    for (bool little : {true, false}) {
        std::string text = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : utf8) {
            text += little ? std::string(1, c) + '\0' : std::string(1, '\0') + c;
        }
        EXPECT_EQ("v", s_Read(text)->Get("s", "k")) << little;
    }
}

TEST(RegistryFormat, CommentsAndDuplicates)
{
    CDiagCapture capture(eDiag_Info);
    CRef<CMemoryRegistry> reg = s_Read(
        "# file one\n"
        "; first section comment\n"
        "\n"
        "[s]\n"
        "; entry comment\n"
        "k = 1\n"
        "k = 2\n"
        "; inside one\n"
        "\n"
        "; inside two\n"
        "\n"
        "# file two\n"
        "[VORN]\n"
        ".Inherits = a\n"
        ".inherits = b\n");
    EXPECT_EQ("# file one\n# file two\n", reg->GetComment());
    EXPECT_EQ("; first section comment\n", reg->GetComment("s"));
    EXPECT_EQ("2", reg->Get("s", "k"));
    EXPECT_EQ("; inside one\n\n; inside two\n", reg->GetComment("s", "[]"));
    EXPECT_EQ("b a", reg->Get("VORN", ".Inherits"));
    const vorn_test::SCaptured* p = FindPost(capture.Posted(), "Found multiple [s] k");
    ASSERT_NE(nullptr, p);
    EXPECT_NE(std::string::npos, p->text.find("line 7"));

    CRef<CMemoryRegistry> keep = s_Read("[s]\nk = 1\nk = 2\n[vorn]\n"
                                        ".Inherits = a\n.Inherits = b\n",
                                        R::fKeepExisting);
    EXPECT_EQ("1", keep->Get("s", "k"));
    EXPECT_EQ("a b", keep->Get("VORN", ".Inherits"));
}

TEST(RegistryFormat, WriteAndReadBack)
{
    CMemoryRegistry empty;
    EXPECT_EQ("\n", s_Write(empty));

    CMemoryRegistry reg;
    reg.SetComment("top");
    reg.Set("b", "x", "quote\" tab\t \x01" "7 end\x01", 0, "about x");
    reg.Set("a", "y", "caf\xc3\xa9 \\ '");
    reg.SetComment("sec comment", "a");
    reg.SetComment("inside", "a", "[]");
    std::string text = s_Write(reg);
    EXPECT_NE(std::string::npos, text.find("x = \"quote\\\" tab\\t \\0017 end\\1\""))
        << text;
    EXPECT_FALSE(reg.Modified());

    CRef<CMemoryRegistry> back = s_Read(text);
    EXPECT_EQ(reg.Get("b", "x"), back->Get("b", "x"));
    EXPECT_EQ(reg.Get("a", "y"), back->Get("a", "y"));
    EXPECT_EQ(reg.GetComment(), back->GetComment());
    EXPECT_EQ(reg.GetComment("a"), back->GetComment("a"));
    EXPECT_EQ(reg.GetComment("b", "x"), back->GetComment("b", "x"));
    EXPECT_EQ(reg.GetComment("a", "[]"), back->GetComment("a", "[]"));
    EXPECT_EQ(text, s_Write(*back));
}


TEST(CompoundRegistry, PrioritiesAndNames)
{
    CRef<CMemoryRegistry> low(new CMemoryRegistry), high(new CMemoryRegistry),
        same(new CMemoryRegistry);
    low->Set("s", "k", "low");
    high->Set("s", "k", "high");
    same->Set("s", "k", "same");
    CCompoundRegistry reg;
    reg.Add(*low, 1, "low");
    reg.Add(*high, 5);
    EXPECT_EQ("high", reg.Get("s", "k"));
    reg.Add(*same, 5);
    EXPECT_EQ("same", reg.Get("s", "k"));
    EXPECT_EQ(low.GetPointer(), reg.FindByName("low").GetPointer());
    EXPECT_THROW(reg.Add(*same, 0, "low"), CRegistryException);
    reg.Remove(*same);
    reg.Remove(*high);
    EXPECT_EQ("low", reg.Get("s", "k"));
    EXPECT_THROW(reg.Remove(*high), CRegistryException);
}

TEST(CompoundRWRegistry, RuntimeValuesHideLowerOnes)
{
    CRef<CTwoLayerRegistry> sub(new CTwoLayerRegistry);
    sub->Set("s", "k", "sub");
    sub->Set("s", "other", "o");
    CCompoundRWRegistry reg;
    reg.Add(*sub, 10, "sub");
    EXPECT_EQ("sub", reg.Get("s", "k"));
    reg.Set("s", "k", "main");
    EXPECT_EQ("main", reg.Get("s", "k"));
    reg.Set("s", "k", "");
    EXPECT_EQ("", reg.Get("s", "k"));
    EXPECT_FALSE(reg.HasEntry("s", "k"));
    std::list<std::string> entries;
    reg.EnumerateEntries("s", &entries, R::fLayerTransient);
    EXPECT_EQ(std::list<std::string>({"other"}), entries);
    reg.Set("s", "k", "again");
    reg.EnumerateEntries("s", &entries, R::fLayerTransient);
    EXPECT_EQ(std::list<std::string>({"k", "other"}), entries);

    CRef<CMemoryRegistry> dot(new CMemoryRegistry), reserved(new CMemoryRegistry);
    EXPECT_NO_THROW(reg.Add(*dot, 0, "."));
    EXPECT_THROW(reg.Add(*reserved, 0, ".x"), CRegistryException);
    {
        CDiagCapture capture(eDiag_Info);
        CRef<CMemoryRegistry> top(new CMemoryRegistry);
        reg.Add(*top, 0x7fffffff, "top");
        capture.ExpectOne(eDiag_Warning, 110, 7,
                          "Reserved priority value automatically downgraded.");
    }
    CConstRef<IRegistry> main = reg.FindByName(".main");
    EXPECT_THROW(reg.Remove(*main), CRegistryException);

    CCompoundRegistry ro;
    CRef<CCompoundRWRegistry> with_ro(new CCompoundRWRegistry);
    with_ro->Add(ro, 1, "ro");
    EXPECT_THROW(with_ro->Unset("s", "k"), std::bad_cast);
}

TEST(TwoLayerRegistry, LayersAndSpelling)
{
    CTwoLayerRegistry reg;
    reg.Set("s", "Name", "p", R::fLayerPersistent);
    reg.Set("s", "NAME", "t");
    EXPECT_EQ("t", reg.Get("s", "name"));
    EXPECT_EQ("p", reg.Get("s", "name", R::fLayerPersistent));
    std::list<std::string> entries;
    reg.EnumerateEntries("s", &entries);
    EXPECT_EQ(std::list<std::string>({"Name"}), entries);
    EXPECT_TRUE(reg.Modified(R::fLayerTransient));
    EXPECT_TRUE(reg.Modified());
}


TEST(EnvironmentRegistry, MapsVariables)
{
    const char* env[] = { "VORN_CONFIG__SEC__KEY=5", "VORN_CONFIG__S__a_DOT_b=d",
                          "VORN_CONFIG_Inc__S=i", "VORN_CONFIG__S__=none",
                          "VORN_CONFIG_=none", "VORN_CONFIG__Aa__x=1",
                          "VORN_CONFIG__AA__y=2", 0 };
    CVornEnvironment* e = new CVornEnvironment(env);
    CEnvironmentRegistry reg(*e, eTakeOwnership);
    EXPECT_EQ("5", reg.Get("SEC", "KEY"));
    EXPECT_EQ("5", reg.Get("sec", "key"));
    EXPECT_EQ("d", reg.Get("S", "a.b"));
    EXPECT_EQ("i", reg.Get("S", ".Inc"));
    EXPECT_EQ("", reg.Get("SEC", "KEY", R::fLayerPersistent));
    std::list<std::string> sections;
    reg.EnumerateSections(&sections);
    ASSERT_EQ(3u, sections.size());   // Aa and AA are one section
    EXPECT_EQ("S", *++sections.begin());
    std::list<std::string> entries;
    reg.EnumerateEntries("S", &entries);
    EXPECT_EQ(std::list<std::string>({".Inc", "a.b"}), entries);

    EXPECT_FALSE(reg.Set("SEC", "KEY", "6", R::fKeepExisting));
    EXPECT_TRUE(reg.Set("SEC", "NEW", "7"));
    EXPECT_EQ("7", e->Get("VORN_CONFIG__SEC__NEW"));
    EXPECT_TRUE(reg.Unset("SEC", "NEW", R::fLayerTransient));
    unsetenv("VORN_CONFIG__SEC__NEW");

    CSimpleEnvRegMapper wm("WINDOW_MASKER", "");
    EXPECT_EQ("WINDOW_MASKER_PATH", wm.RegToEnv("WINDOW_MASKER", "WINDOW_MASKER_PATH"));
    EXPECT_EQ("", wm.RegToEnv("OTHER", "WINDOW_MASKER_PATH"));
    EXPECT_THROW(reg.RemoveMapper(wm), CRegistryException);

    CVornEnvRegMapper m;
    std::string s, n;
    {
        CDiagCapture capture(eDiag_Info);
        EXPECT_TRUE(m.EnvToReg("VORN_CONFIG__S__a b", s, n));
        EXPECT_EQ("a b", n);
        FindPost(capture.Posted(), "Invalid registry entry name in environment"
                 " variable VORN_CONFIG__S__a b");
    }
}


TEST(ApplicationRegistry, LayersAndOverrides)
{
    setenv("VORN_CONFIG__Layer__FromEnv", "env", 1);
    setenv("VORN_CONFIG__Layer__EnvOnly", "env", 1);
    setenv("VORN_DONT_USE_VORNRC", "", 1);
    std::istringstream file("# file comment\n[Layer]\nFromEnv = file\n"
                            "OnlyFile = f\nLater = file\n");
    CVornRegistry reg(file, 0);
    EXPECT_EQ("env", reg.Get("Layer", "FromEnv"));
    EXPECT_EQ("f", reg.Get("Layer", "OnlyFile"));
    EXPECT_EQ("# file comment\n", reg.GetComment());
    EXPECT_EQ("env", reg.Get("Layer", "EnvOnly"));
    reg.Set("Layer", "FromEnv", "runtime");
    EXPECT_EQ("runtime", reg.Get("Layer", "FromEnv"));

    reg.Set("Layer", "Later", "runtime");
    std::istringstream later("[Layer]\nLater = second\nFromEnv = second\n");
    IRWRegistry* over = reg.Read(later);
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(over, reg.FindByName(".overrides1").GetPointer());
    EXPECT_EQ("second", reg.Get("Layer", "Later"));
    EXPECT_EQ("second", reg.Get("Layer", "FromEnv"));

    std::istringstream keep("[Layer]\nOnlyFile = no\nFresh = yes\n");
    EXPECT_EQ(nullptr, reg.Read(keep, R::fKeepExisting));
    EXPECT_EQ("f", reg.Get("Layer", "OnlyFile"));
    EXPECT_EQ("yes", reg.Get("Layer", "Fresh"));

    std::string written = s_Write(reg);
    EXPECT_EQ(std::string::npos, written.find("EnvOnly"));
    EXPECT_NE(std::string::npos, written.find("OnlyFile"));
    unsetenv("VORN_CONFIG__Layer__FromEnv");
    unsetenv("VORN_CONFIG__Layer__EnvOnly");
    unsetenv("VORN_DONT_USE_VORNRC");
}

// Readers and writers of one application registry at once: every copied
// value is whole, and nothing deadlocks (the run is bounded).
TEST(ApplicationRegistry, ConcurrentReadersAndWriters)
{
    setenv("VORN_DONT_USE_VORNRC", "", 1);
    std::istringstream file("[s]\nk = file\n");
    CRef<CVornRegistry> reg(new CVornRegistry(file, 0));
    std::atomic<bool> stop(false), torn(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t]() {
            for (int i = 0; !stop.load(); ++i) {
                if (t % 2) {
                    reg->Set("s", "k", i % 2 ? "aaaa" : "bbbb");
                    std::ostringstream os;
                    reg->Write(os);
                } else {
                    std::string v = reg->GetString("s", "k", "");
                    std::list<std::string> entries;
                    reg->EnumerateEntries("s", &entries);
                    if (v != "file"  &&  v != "aaaa"  &&  v != "bbbb") {
                        torn = true;
                    }
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stop = true;
    for (auto& th : threads) th.join();
    EXPECT_FALSE(torn.load());
    unsetenv("VORN_DONT_USE_VORNRC");
}
