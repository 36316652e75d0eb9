#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornthr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace vorn;

VORN_PARAM_DECL(bool, PTest, Flag);
VORN_PARAM_DEF_EX(bool, PTest, Flag, false, fParam_NoThread, PTEST_FLAG);
typedef VORN_PARAM_TYPE(PTest, Flag) TFlag;

VORN_PARAM_DECL(int, PTest, Number);
VORN_PARAM_DEF(int, PTest, Number, 5);
typedef VORN_PARAM_TYPE(PTest, Number) TNumber;

VORN_PARAM_DECL(std::string, PTest, Text);
VORN_PARAM_DEF_EX(std::string, PTest, Text, "dflt", fParam_Default, ptest_text);
typedef VORN_PARAM_TYPE(PTest, Text) TText;

VORN_PARAM_DECL(double, PTest, Ratio);
VORN_PARAM_DEF(double, PTest, Ratio, 0.5);
typedef VORN_PARAM_TYPE(PTest, Ratio) TRatio;

VORN_PARAM_DECL(int, PTest, Fixed);
VORN_PARAM_DEF_EX(int, PTest, Fixed, 9, fParam_NoLoad | fParam_NoThread, PTEST_FIXED);
typedef VORN_PARAM_TYPE(PTest, Fixed) TFixed;

static int s_InitCalls = 0;
static bool s_InitRecurse = false;
static std::string s_InitNumber(void);
VORN_PARAM_DECL(int, PTest, Init);
VORN_PARAM_DEF_WITH_INIT(int, PTest, Init, 1, s_InitNumber, fParam_NoThread, PTEST_INIT);
typedef VORN_PARAM_TYPE(PTest, Init) TInit;
static std::string s_InitNumber(void)
{
    ++s_InitCalls;
    if (s_InitRecurse) {
        TInit::GetDefault();
    }
    return "77";
}

namespace {

class CTestApp : public CVornApplication
{
public:
    int  Run(void) override { return 0; }
    void Set(const std::string& section, const std::string& name,
             const std::string& value)
    { x_SetConfigEntry(section, name, value); }
    void Loaded(const std::string& path) { x_SetConfigLoaded(path); }
    void Honor(void) { x_HonorStandardSettings(); }
};

/// Environment variable set for the scope of a test.
class CEnv
{
public:
    CEnv(const char* name, const char* value) : m_Name(name)
    {
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~CEnv(void) { unsetenv(m_Name); }
private:
    const char* m_Name;
};

} // namespace


TEST(CParam, ConfigStringLookupOrder)
{
    CEnv e1("VORN_CONFIG__SEC__KEY", 0), e2("MY_VAR", 0), e3("VORN_CONFIG__KEY", 0);
    EXPECT_EQ("d", g_GetConfigString("sec", "key", 0, "d"));
    EXPECT_EQ("", g_GetConfigString("sec", "key", "", 0));
    setenv("VORN_CONFIG__SEC__KEY", "env", 1);
    EXPECT_EQ("env", g_GetConfigString("sec", "key", 0, "d"));
    EXPECT_EQ("env", g_GetConfigString("Sec", "Key", "", "d"));
    setenv("VORN_CONFIG__KEY", "nosec", 1);
    EXPECT_EQ("nosec", g_GetConfigString("", "key", 0, "d"));
    setenv("MY_VAR", "explicit", 1);
    EXPECT_EQ("explicit", g_GetConfigString("sec", "key", "my_var", "d"));
    unsetenv("VORN_CONFIG__SEC__KEY");

    CTestApp app;
    app.Set("sec", "key", "registry");
    EXPECT_EQ("d", g_GetConfigString("sec", "key", 0, "d"));   // not loaded yet
    app.Loaded("test.ini");
    EXPECT_EQ("registry", g_GetConfigString(" SEC ", "KEY", 0, "d"));
    EXPECT_EQ("d", g_GetConfigString("", "key2", 0, "d"));      // no section, no registry
    // A variable set to empty hides the registry entry.
    setenv("VORN_CONFIG__SEC__KEY", "", 1);
    EXPECT_EQ("", g_GetConfigString("sec", "key", 0, "d"));
    app.Set("sec", "empty", "");
    EXPECT_EQ("d", g_GetConfigString("sec", "empty", 0, "d"));
}

TEST(CParam, BooleanWords)
{
    struct {
        const char* text;
        bool        value;
    } cases[] = {
        { "Y", true }, { "TRUE", true }, { "t", true }, { "yes", true },
        { "no", false }, { "F", false }, { "1", true }, { "0", false },
        { "2", true }, { "-1", true },
    };
    for (const auto& c : cases) {
        CEnv env("PTEST_FLAG", c.text);
        TFlag::ResetDefault();
        EXPECT_EQ(c.value, TFlag::GetDefault()) << c.text;
    }
    {
        // Reset repeats the lookup, so it fails too; so does every read.
        CEnv env("PTEST_FLAG", "on");
        EXPECT_THROW(TFlag::ResetDefault(), CStringException);
        EXPECT_THROW(TFlag::GetDefault(), CStringException);
    }
    // An empty variable keeps the default.
    CEnv env("PTEST_FLAG", "");
    TFlag::ResetDefault();
    EXPECT_FALSE(TFlag::GetDefault());
}

TEST(CParam, NumbersAndFailures)
{
    {
        CEnv env("VORN_CONFIG__PTEST__NUMBER", "  42abc");
        TNumber::ResetDefault();
        EXPECT_EQ(42, TNumber::GetDefault());
    }
    {
        CEnv env("VORN_CONFIG__PTEST__RATIO", "2.25");
        TRatio::ResetDefault();
        EXPECT_DOUBLE_EQ(2.25, TRatio::GetDefault());
    }
    CEnv env("VORN_CONFIG__PTEST__NUMBER", 0);
    TNumber::ResetDefault();
    setenv("VORN_CONFIG__PTEST__NUMBER", "abc", 1);
    for (int attempt = 0;  attempt < 2;  ++attempt) {   // fails again each time
        try {
            TNumber::GetDefault();
            ADD_FAILURE() << "no exception";
        } catch (const CParamException& e) {
            EXPECT_EQ(CParamException::eParserError, e.GetErrCode());
            EXPECT_EQ("Can not initialize parameter from string: abc", e.GetMsg());
        }
        EXPECT_NE(eParamState_Final, TNumber::GetState());
    }
    unsetenv("VORN_CONFIG__PTEST__NUMBER");
    EXPECT_EQ(5, TNumber::GetDefault());      // the old value was kept
    setenv("VORN_CONFIG__PTEST__NUMBER", "8", 1);
    EXPECT_EQ(8, TNumber::GetDefault());
}

TEST(CParam, StringParameterAndThreadValues)
{
    CEnv env("PTEST_TEXT", 0);
    TText::ResetDefault();
    EXPECT_EQ("dflt", TText::GetDefault());
    TText::SetThreadDefault("mine");
    EXPECT_EQ("mine", TText::GetThreadDefault());
    EXPECT_EQ("dflt", TText::GetDefault());
    EXPECT_EQ("mine", TText(eParamCache_Lazy).Get());
    std::string other;
    std::thread([&] { other = TText::GetThreadDefault(); }).join();
    EXPECT_EQ("dflt", other);
    TText::ResetThreadDefault();
    EXPECT_EQ("dflt", TText::GetThreadDefault());

    TText::SetDefault("set");
    EXPECT_EQ("set", TText::GetDefault());
    EXPECT_EQ(eParamState_Configured, TText::GetState());
    TText::ResetDefault();
    EXPECT_EQ("dflt", TText::GetDefault());
}

TEST(CParam, NoThreadValues)
{
    EXPECT_NO_THROW(TFlag::ResetThreadDefault());
    try {
        TFlag::SetThreadDefault(true);
        ADD_FAILURE() << "no exception";
    } catch (const CParamException& e) {
        EXPECT_EQ(CParamException::eNoThreadValue, e.GetErrCode());
        EXPECT_EQ("The parameter does not allow thread-local values", e.GetMsg());
    }
}

TEST(CParam, NoLoadNeverReadsEnvironment)
{
    CEnv env("PTEST_FIXED", "3");
    TFixed::ResetDefault();
    EXPECT_EQ(9, TFixed::GetDefault());
    EXPECT_EQ(eParamState_Final, TFixed::GetState());
}

TEST(CParam, InitFunctionAndRecursion)
{
    CEnv env("PTEST_INIT", 0);
    s_InitCalls = 0;
    TInit::ResetDefault();
    EXPECT_EQ(77, TInit::GetDefault());
    EXPECT_EQ(1, s_InitCalls);
    EXPECT_EQ(77, TInit::GetDefault());   // not final, but initialised once
    EXPECT_EQ(1, s_InitCalls);

    s_InitRecurse = true;
    try {
        TInit::ResetDefault();
        ADD_FAILURE() << "no exception";
    } catch (const CParamException& e) {
        EXPECT_EQ(CParamException::eRecursion, e.GetErrCode());
        EXPECT_EQ("Recursion detected during CParam initialization.", e.GetMsg());
    }
    // The function no longer runs: the next read is no recursion.
    s_InitRecurse = false;
    EXPECT_EQ(77, TInit::GetDefault());
}

TEST(CParam, FinalAfterConfigurationLoaded)
{
    CEnv env("VORN_CONFIG__PTEST__NUMBER", 0);
    TNumber::ResetDefault();
    TNumber early(eParamCache_TryLoad);    // no application: nothing cached
    EXPECT_EQ(5, TNumber::GetDefault());
    EXPECT_EQ(eParamState_Configured, TNumber::GetState());
    {
        CTestApp app;
        EXPECT_EQ(&app, CVornApplication::Instance());
        EXPECT_TRUE(CThread::IsMain());
        app.Set("PTest", "Number", "31");
        EXPECT_EQ(5, TNumber::GetDefault());
        app.Loaded("test.ini");
        EXPECT_EQ(31, early.Get());
        EXPECT_EQ(eParamState_Final, TNumber::GetState());
        app.Set("PTest", "Number", "32");
        EXPECT_EQ(31, TNumber::GetDefault());   // fixed until reset

        TNumber::SetDefault(12);
        EXPECT_EQ(12, TNumber::GetDefault());
        EXPECT_EQ(31, early.Get());             // the object keeps its cache
        TNumber::ResetDefault();
        EXPECT_EQ(32, TNumber::GetDefault());
    }
    EXPECT_EQ(nullptr, CVornApplication::Instance());
    TNumber::ResetDefault();
    EXPECT_EQ(5, TNumber::GetDefault());
}

TEST(CParam, SecondApplicationIsRefused)
{
    CTestApp app;
    try {
        CTestApp second;
        ADD_FAILURE() << "no exception";
    } catch (const CAppException& e) {
        EXPECT_EQ(CAppException::eSecond, e.GetErrCode());
        EXPECT_EQ("Second instance of CVornApplication is prohibited", e.GetMsg());
    }
    EXPECT_EQ(&app, CVornApplication::Instance());
}

TEST(CParam, StandardSettingMemoryFill)
{
    CEnv env("VORN_MEMORY_FILL", 0);
    CTestApp app;
    app.Set("VORN", "MEMORY_FILL", "Pattern");
    app.Honor();
    EXPECT_EQ(CObject::eFillPattern, CObject::GetAllocFillMode());
    app.Set("VORN", "MEMORY_FILL", "");
    app.Honor();
    EXPECT_EQ(CObject::eFillNone, CObject::GetAllocFillMode());
}

TEST(CParam, ExceptionCodes)
{
    const char* names[] = { "eParserError", "eBadValue", "eNoThreadValue", "eRecursion" };
    for (int code = 0;  code < 4;  ++code) {
        CParamException e(DIAG_COMPILE_INFO, 0, CParamException::EErrCode(code), "m");
        EXPECT_STREQ(names[code], e.GetErrCodeString());
        EXPECT_STREQ("CParamException", e.GetType());
    }
    CParamException other(DIAG_COMPILE_INFO, 0, CParamException::EErrCode(9), "m");
    EXPECT_STREQ("eInvalid", other.GetErrCodeString());
}
