/*
 * Checks typed configuration parameters declared by macros, and the one-off lookups that read a
 * setting without declaring one. A value is looked for in the environment first, then in the
 * registry of the application once its configuration is loaded, and otherwise the default holds.
 * Parameter values are static and outlive a test, so tests arrange the environment and then call
 * ResetDefault to force a new lookup. Until a parameter reaches its final state, later reads may
 * look again, and several tests follow that change.
 */
#include <corelib/vorn_param.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornthr.hpp>

#include "app_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace vorn;

VORN_PARAM_DECL(bool, PTest, Flag);
// Tied to the variable PTEST_FLAG by name; fParam_NoThread rules out values set per thread.
VORN_PARAM_DEF_EX(bool, PTest, Flag, false, fParam_NoThread, PTEST_FLAG);
typedef VORN_PARAM_TYPE(PTest, Flag) TFlag;

VORN_PARAM_DECL(int, PTest, Number);
// No variable is named here, so the lookup uses one built from section and name,
// VORN_CONFIG__PTEST__NUMBER.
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
// Declared ahead because the definition macro needs the name, while the body uses TInit, which
// exists only after that macro.
static std::string s_InitNumber(void);
VORN_PARAM_DECL(int, PTest, Init);
VORN_PARAM_DEF_WITH_INIT(int, PTest, Init, 1, s_InitNumber, fParam_NoThread, PTEST_INIT);
typedef VORN_PARAM_TYPE(PTest, Init) TInit;

enum ETestLevel { eLevel_Low, eLevel_Mid, eLevel_High };
VORN_PARAM_ENUM_DECL(ETestLevel, PTest, Level);
// Several names may stand for one value, as Mid and Medium do, and a name need not resemble its
// enumerator: Warning gives eLevel_High.
VORN_PARAM_ENUM_ARRAY(ETestLevel, PTest, Level) = {
    { "Low", eLevel_Low }, { "Mid", eLevel_Mid }, { "Warning", eLevel_High },
    { "Medium", eLevel_Mid }
};
VORN_PARAM_ENUM_DEF_EX(ETestLevel, PTest, Level, eLevel_Mid, fParam_NoThread,
                       PTEST_LEVEL);
typedef VORN_PARAM_TYPE(PTest, Level) TLevel;
static std::string s_InitNumber(void)
{
    ++s_InitCalls;
    if (s_InitRecurse) {
        // Reads the parameter that is being initialised right now. This throws, so the return
        // below is not reached in that case.
        TInit::GetDefault();
    }
    // The function supplies text, which is then parsed like any other setting into the int 77.
    return "77";
}

namespace {

using vorn_test::CTestApp;

/// Environment variable set for the scope of a test.
class CEnv
{
public:
    CEnv(const char* name, const char* value) : m_Name(name)
    {
        // A null value removes the variable, which gives the test a known start whatever the
        // calling environment holds.
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    // Removes the variable instead of restoring an earlier value. This also clears what the test
    // set under the same name in between.
    ~CEnv(void) { unsetenv(m_Name); }
private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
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
    // Section and name are put in upper case to form the variable name, so Sec and Key find
    // VORN_CONFIG__SEC__KEY.
    EXPECT_EQ("env", g_GetConfigString("Sec", "Key", "", "d"));
    setenv("VORN_CONFIG__KEY", "nosec", 1);
    EXPECT_EQ("nosec", g_GetConfigString("", "key", 0, "d"));
    setenv("MY_VAR", "explicit", 1);
    // The explicitly named variable wins although VORN_CONFIG__SEC__KEY is still set to env. Its
    // name is put in upper case as well.
    EXPECT_EQ("explicit", g_GetConfigString("sec", "key", "my_var", "d"));
    unsetenv("VORN_CONFIG__SEC__KEY");

    CTestApp app;
    app.Set("sec", "key", "registry");
    EXPECT_EQ("d", g_GetConfigString("sec", "key", 0, "d"));   // not loaded yet
    app.Loaded("test.ini");
    // Registry lookup ignores case and the blanks around the section name.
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
        // Drops the value of the previous case and looks up again; the new text would not be sure
        // to be read otherwise.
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
        // Leading blanks are skipped and the parse stops at the first character that is no digit,
        // so this reads as 42. The one-off g_GetConfigInt is stricter and refuses such a tail.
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
    // Loads the default 5 while the variable is missing. The state is not final yet, so the next
    // read looks at the environment again.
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
        // A failed parse must not settle the parameter, or the corrected variable would not be
        // noticed below.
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
    // An object takes the value of the thread when there is one, ahead of the process-wide
    // default.
    EXPECT_EQ("mine", TText(eParamCache_Lazy).Get());
    std::string other;
    // The new thread has set no value of its own and sees the common default. The join makes other
    // ready to read.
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
    // Resetting a thread value that cannot exist is harmless, while setting one is an error.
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
    // There is no source to wait for, so the value is final without any application.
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
        // The reset runs s_InitNumber, which reads the same parameter, and the nested read throws
        // through the function.
        TInit::ResetDefault();
        ADD_FAILURE() << "no exception";
    } catch (const CParamException& e) {
        EXPECT_EQ(CParamException::eRecursion, e.GetErrCode());
        EXPECT_EQ("Recursion detected during CParam initialization.", e.GetMsg());
    }
    // The function no longer runs: the next read is no recursion.
    s_InitRecurse = false;
    // The failed run must also have cleared its in-progress mark, or this read would report
    // recursion again.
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
        // The entry is in the registry, but the configuration does not count as loaded yet, so the
        // default still holds.
        EXPECT_EQ(5, TNumber::GetDefault());
        app.Loaded("test.ini");
        // The early object had cached nothing, so it takes 31 now and keeps it from here on.
        EXPECT_EQ(31, early.Get());
        EXPECT_EQ(eParamState_Final, TNumber::GetState());
        app.Set("PTest", "Number", "32");
        EXPECT_EQ(31, TNumber::GetDefault());   // fixed until reset

        // An explicit set works even in the final state, which only stops further lookups.
        TNumber::SetDefault(12);
        EXPECT_EQ(12, TNumber::GetDefault());
        EXPECT_EQ(31, early.Get());             // the object keeps its cache
        // The reset reads the registry again and finds the 32 that was put there while the value
        // was fixed.
        TNumber::ResetDefault();
        EXPECT_EQ(32, TNumber::GetDefault());
    }
    EXPECT_EQ(nullptr, CVornApplication::Instance());
    // The registry went away with the application, so the lookup ends at the default 5, which
    // later tests then find.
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
    // The refused instance must neither replace nor clear the registered one.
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
    // Codes outside the enumeration give a fixed name here.
    EXPECT_STREQ("eInvalid", other.GetErrCodeString());
}

TEST(CParam, EnumerationNames)
{
    CEnv env("PTEST_LEVEL", 0);
    TLevel::ResetDefault();
    EXPECT_EQ(eLevel_Mid, TLevel::GetDefault());
    struct {
        const char* text;
        ETestLevel  value;
    } cases[] = {
        { "low", eLevel_Low }, { "WARNING", eLevel_High }, { "warning", eLevel_High },
        { "medium", eLevel_Mid },
    };
    for (const auto& c : cases) {
        setenv("PTEST_LEVEL", c.text, 1);
        TLevel::ResetDefault();
        EXPECT_EQ(c.value, TLevel::GetDefault()) << c.text;
    }
    // Only a whole name is accepted: blanks are not trimmed, a prefix is not completed and a
    // number is not taken as a value.
    for (const char* bad : { " low", "lo", "3" }) {
        setenv("PTEST_LEVEL", bad, 1);
        try {
            // Either call may throw; the test does not depend on which one does the lookup.
            TLevel::ResetDefault();
            TLevel::GetDefault();
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const CParamException& e) {
            EXPECT_EQ(CParamException::eParserError, e.GetErrCode());
            EXPECT_EQ(std::string("Can not initialize enum from string: ") + bad,
                      e.GetMsg());
        }
    }
    unsetenv("PTEST_LEVEL");
    TLevel::ResetDefault();
    EXPECT_EQ(eLevel_Mid, TLevel::GetDefault());   // the failures left no trace
}

TEST(CParam, TypedOneOffSettings)
{
    CEnv e1("VORN_CONFIG__SEC__N", 0), e2("VORN_CONFIG__SEC__F", 0),
         e3("VORN_CONFIG__SEC__D", 0);
    EXPECT_EQ(7, g_GetConfigInt("sec", "n", 0, 7));
    EXPECT_EQ(true, g_GetConfigFlag("sec", "f", 0, true));
    EXPECT_EQ(0.25, g_GetConfigDouble("sec", "d", 0, 0.25));

    CTestApp app;
    app.Set("sec", "n", "11");
    app.Set("sec", "f", "no");
    app.Set("sec", "d", " 1.5 ");
    app.Loaded("test.ini");
    // environment first, but an empty or bad value falls through
    struct {
        // Null stands for an unset variable. The same text goes to all three variables, so a row
        // shows how each type judges it: yes is a valid flag but no number, so the int and the
        // double come from the registry, 11 and 1.5.
        const char* env;
        int         n;
        bool        f;
        double      d;
    } cases[] = {
        { nullptr, 11, false, 1.5 },
        { "",      11, false, 1.5 },
        { "junk",  11, false, 1.5 },
        { "-1",    -1, false, -1.0 },   // minus one is no flag
        { "2",     2,  true,  2.0 },
        { "yes",   11, true,  1.5 },
    };
    for (const auto& c : cases) {
        for (const char* v : { "VORN_CONFIG__SEC__N", "VORN_CONFIG__SEC__F",
                               "VORN_CONFIG__SEC__D" }) {
            if (c.env) setenv(v, c.env, 1); else unsetenv(v);
        }
        const char* shown = c.env ? c.env : "(unset)";
        EXPECT_EQ(c.n, g_GetConfigInt("sec", "n", 0, 7)) << shown;
        EXPECT_EQ(c.f, g_GetConfigFlag("sec", "f", 0, true)) << shown;
        // Exact comparison is sound because values such as 0.25 and 1.5 have an exact binary form.
        EXPECT_EQ(c.d, g_GetConfigDouble("sec", "d", 0, 0.25)) << shown;
    }
    // a bad registry entry falls through to the default
    unsetenv("VORN_CONFIG__SEC__N");
    app.Set("sec", "n", "12x");
    // The tail makes the whole entry 12x invalid, so the result is the default 7 and not 12.
    EXPECT_EQ(7, g_GetConfigInt("sec", "n", 0, 7));
    // while the string lookup takes an empty variable as the value
    setenv("VORN_CONFIG__SEC__N", "", 1);
    EXPECT_EQ("", g_GetConfigString("sec", "n", 0, "d"));
    app.Set("sec", "n", "13");
    // The variable is still set but empty; the numeric lookup passes over it and takes 13 from the
    // registry.
    EXPECT_EQ(13, g_GetConfigInt("sec", "n", 0, 7));
}
