/*
 * Checks debug dumping at two levels: the calls that a CDebugDumpContext sends to a formatter, and
 * the text that the stock formatter lays out from them. Small dumpable classes supply a nested
 * object, a plain one and one that logs nothing. Contexts open bundles and frames as they are used
 * and close them on destruction, so scope decides the order of the closing calls.
 */
#include <corelib/ddumpable.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

/// Records every formatter call as one line.
class CRecordingFormatter : public CDebugDumpFormatter
{
public:
    std::vector<std::string> m_Calls;

    bool StartBundle(unsigned int level, const std::string& bundle) override
    { m_Calls.push_back("SB" + std::to_string(level) + ":" + bundle); return true; }
    void EndBundle(unsigned int level, const std::string& bundle) override
    { m_Calls.push_back("EB" + std::to_string(level) + ":" + bundle); }
    bool StartFrame(unsigned int level, const std::string& frame) override
    { m_Calls.push_back("SF" + std::to_string(level) + ":" + frame); return true; }
    void EndFrame(unsigned int level, const std::string& frame) override
    { m_Calls.push_back("EF" + std::to_string(level) + ":" + frame); }
    void PutValue(unsigned int level, const std::string& name,
                  const std::string& value, EValueType type,
                  const std::string& comment) override
    {
        // A commented integer becomes "PV1:i=-7/0/note". The number after the first slash is the
        // value type: the expectations below use 0 for plain, 1 for string and 2 for pointer.
        m_Calls.push_back("PV" + std::to_string(level) + ":" + name + "=" + value +
                          "/" + std::to_string(int(type)) + "/" + comment);
    }
};

/// A dumpable holding another one, to show nesting.
class CInner : public CDebugDumpable
{
public:
    void DebugDump(CDebugDumpContext ddc, unsigned int) const override
    {
        ddc.SetFrame("CInner");
        ddc.Log("text", std::string("hi"));
    }
};

class COuter : public CDebugDumpable
{
public:
    CInner m_Inner;
    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override
    {
        ddc.SetFrame("COuter");
        ddc.Log("flag", true);
        // The depth is handed on because it decides how m_Inner appears: expanded in a nested
        // bundle, or as a bare pointer when it is 0.
        ddc.Log("inner", &m_Inner, depth);
    }
};

// Sets no frame and logs no value, which leaves just the page title and an unnamed frame to check.
class CSilent : public CDebugDumpable
{
public:
    void DebugDump(CDebugDumpContext, unsigned int) const override {}
};

class CDumpTest : public ::testing::Test
{
protected:
    // The switch is static and outlives a test. Without this reset, a test that turns dumping off
    // would silence those that run after it.
    void TearDown(void) override { CDebugDumpable::EnableDebugDump(true); }
};

} // namespace


TEST_F(CDumpTest, ObjectDumpMatchesLayout)
{
    CObject obj;
    std::ostringstream out;
    obj.DebugDumpText(out, "Bndl", 1);
    std::string eq36(36, '=');
    // The logged address is that of the CDebugDumpable base, which can differ from the address of
    // obj itself, hence the cast before the conversion to void*.
    std::string expected =
        "\n" + eq36 + " Bndl " + eq36 +
        "\n  CObject {"
        "\n    address = " + NStr::PtrToString(static_cast<const void*>(
                                 static_cast<const CDebugDumpable*>(&obj))) +
        " }"
        "\n" + std::string(78, '=') + "\n";
    EXPECT_EQ(expected, out.str());
}

TEST_F(CDumpTest, PageBreakTitles)
{
    // Title lines aim at 78 characters. A 76-character name plus two spaces fills that exactly,
    // and 77 no longer fits, so it stands bare. Both sides get equally many '=' signs, so "odd"
    // gives 36 + 5 + 36 = 77.
    struct {
        std::string bundle;
        std::string first_line;
    } cases[] = {
        { "",                   std::string(78, '=') },
        { std::string(77, 'x'), std::string(77, 'x') },   // too long for a frame
        { std::string(76, 'y'), " " + std::string(76, 'y') + " " },
        { "odd",                std::string(36, '=') + " odd " + std::string(36, '=') },
    };
    for (const auto& c : cases) {
        CSilent obj;
        std::ostringstream out;
        obj.DebugDumpText(out, c.bundle, 0);
        std::string text = out.str();
        ASSERT_GT(text.size(), 1u);
        // The text starts with a newline, so the title begins at index 1 and its length is the
        // next newline's index less 1.
        EXPECT_EQ(c.first_line, text.substr(1, text.find('\n', 1) - 1))
            << "bundle of length " << c.bundle.size();
    }
}

TEST_F(CDumpTest, UnnamedFrameIsWritten)
{
    CSilent obj;
    std::ostringstream out;
    obj.DebugDumpText(out, "B", 0);
    EXPECT_NE(std::string::npos, out.str().find("\n  ? { }\n"));
}

TEST_F(CDumpTest, NestedDumpIndentsAndClosesBundles)
{
    COuter obj;
    std::ostringstream out;
    obj.DebugDumpText(out, "B", 2);
    std::string text = out.str();
    // Cuts off the title and the closing rule. If COuter's frame is absent, find returns npos and
    // substr throws, which fails the test.
    std::string body = text.substr(text.find("\n  COuter"));
    body = body.substr(0, body.rfind("\n" + std::string(78, '=')));
    EXPECT_EQ("\n  COuter {"
              "\n    flag = true"
              "\n    inner = {"
              "\n      CInner {"
              "\n        text = \"hi\" }"
              "\n    } }",
              body);
}

TEST_F(CDumpTest, ContextCallSequence)
{
    COuter obj;
    CRecordingFormatter ddf;
    obj.DebugDumpFormat(ddf, "B", 2);
    // Nesting raises the level by one for each bundle or frame, and a value carries the level of
    // its frame. What was opened last is closed first.
    std::vector<std::string> expected = {
        "SB0:B", "SF1:COuter", "PV1:flag=true/0/",
        "SB2:inner", "SF3:CInner", "PV3:text=hi/1/", "EF3:CInner",
        "EB2:inner", "EF1:COuter", "EB0:B",
    };
    EXPECT_EQ(expected, ddf.m_Calls);
}

TEST_F(CDumpTest, DumpableWithoutDepthOrNullLogsPointer)
{
    CInner inner;
    CRecordingFormatter ddf;
    {
        // The inner block destroys ddc and then root, which adds the two closing calls before the
        // count of six is checked. The two opening calls come first, so the values sit at indexes
        // 2 and 3.
        CDebugDumpContext root(ddf, "B");
        CDebugDumpContext ddc(root);
        ddc.Log("shallow", &inner, 0);
        ddc.Log("null", static_cast<const CDebugDumpable*>(0), 3);
    }
    ASSERT_EQ(6u, ddf.m_Calls.size());
    EXPECT_EQ("PV1:shallow=" +
              NStr::PtrToString(static_cast<const void*>(
                  static_cast<const CDebugDumpable*>(&inner))) + "/2/",
              ddf.m_Calls[2]);
    EXPECT_EQ("PV1:null=" + NStr::PtrToString(static_cast<const void*>(0)) + "/2/",
              ddf.m_Calls[3]);
}

TEST_F(CDumpTest, TypedValues)
{
    CRecordingFormatter ddf;
    {
        CDebugDumpContext root(ddf, "");
        CDebugDumpContext ddc(root);
        ddc.SetFrame("F");
        ddc.Log("b", false);
        ddc.Log("s", short(-3));
        ddc.Log("us", (unsigned short)65535);
        ddc.Log("i", -7, "note");
        ddc.Log("u", 4000000000u);
        // This and the next value exceed 32 bits, so the test needs a 64-bit long.
        ddc.Log("l", -9000000000L);
        ddc.Log("ul", 18000000000000000000UL);
        ddc.Log("d", 0.1);
        ddc.Log("cs", "text");
        // A null C string is logged as an empty value, and the explicit type replaces the string
        // type that "text" gets by default.
        ddc.Log("cn", static_cast<const char*>(0), CDebugDumpFormatter::eValuePlain);
    }
    std::vector<std::string> expected = {
        "SB0:", "SF1:F",
        "PV1:b=false/0/", "PV1:s=-3/0/", "PV1:us=65535/0/", "PV1:i=-7/0/note",
        "PV1:u=4000000000/0/", "PV1:l=-9000000000/0/",
        "PV1:ul=18000000000000000000/0/", "PV1:d=0.1/0/",
        "PV1:cs=text/1/", "PV1:cn=/0/",
        "EF1:F", "EB0:",
    };
    EXPECT_EQ(expected, ddf.m_Calls);
}

TEST_F(CDumpTest, SwitchOffWritesNothing)
{
    // Both entry points must obey the switch, down to the outermost bundle and the title line.
    CDebugDumpable::EnableDebugDump(false);
    COuter obj;
    std::ostringstream out;
    obj.DebugDumpText(out, "B", 2);
    CRecordingFormatter ddf;
    obj.DebugDumpFormat(ddf, "B", 2);
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(ddf.m_Calls.empty());
}

TEST_F(CDumpTest, FormatterTextOutput)
{
    std::ostringstream out;
    CDebugDumpFormatterText ddf(out);
    // Driven without a context, so the levels are given by hand. A value is indented one step
    // deeper than a bundle of the same level: 4 spaces against 2. The empty name is shown as "?".
    ddf.StartBundle(1, "");
    ddf.PutValue(1, "n", "v", CDebugDumpFormatter::eValueString, "c");
    ddf.EndBundle(1, "");
    EXPECT_EQ("\n  ? = {\n    n = \"v\" (c)\n  }", out.str());
}
