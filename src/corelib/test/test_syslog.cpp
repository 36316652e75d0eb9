// The system-log handler, with the system calls recorded instead.

#include "app_test_util.hpp"

#include <corelib/syslog.hpp>
#include <corelib/vornthr.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

// Shared by the recorders, which are plain functions and cannot carry state of their own. It keeps
// calls from different CSysLog objects in one sequence.
std::vector<string> s_Calls;

void RecOpen(const char* ident, int option, int facility)
{
    // A null ident is replaced by text, since a string cannot be built from a null pointer.
    s_Calls.push_back("open " + string(ident ? ident : "(null)") + " "
                      + std::to_string(option) + " " + std::to_string(facility));
}
void RecWrite(int priority, const char* text)
{
    s_Calls.push_back("write " + std::to_string(priority) + " " + text);
}
void RecClose(void)
{
    s_Calls.push_back("close");
}

// Must outlive the loggers under test, because their destructors may still make a recorded "close"
// call.
struct SRecorded
{
    SRecorded(void)
        : m_Old(CSysLog::x_SetSysCalls(CSysLog::SSysCalls{ RecOpen, RecWrite, RecClose }))
    {
        s_Calls.clear();
    }
    ~SRecorded(void) { CSysLog::x_SetSysCalls(m_Old); }
    CSysLog::SSysCalls m_Old;
};

} // namespace

TEST(SysLog, DeferredUsesTheSystemDefaults)
{
    SRecorded rec;
    {
        CSysLog log;                                 // as the log set-up makes it
        EXPECT_EQ("SYSLOG", log.GetLogName());
        string t = "100%s sure";
        SDiagMessage trace(eDiag_Trace, t.data(), t.size());
        SDiagMessage fatal(eDiag_Fatal, t.data(), t.size());
        log.Post(trace);
        log.Post(fatal);
    }
    // Two writes and no "open": the priorities 7 and 1 carry no facility. The "%s" must arrive
    // literally, not be taken as a format.
    ASSERT_EQ(2u, s_Calls.size());
    EXPECT_EQ(0u, s_Calls[0].find("write 7 "));
    EXPECT_NE(string::npos, s_Calls[0].find("100%s sure"));
    EXPECT_EQ(0u, s_Calls[1].find("write 1 "));
}

TEST(SysLog, ConnectionsTakeTurns)
{
    SRecorded rec;
    {
        CSysLog a("alpha", CSysLog::fSysLog_IncludePid, CSysLog::eFacility_User);
        CSysLog b("beta", CSysLog::fSysLog_ConnectNow, CSysLog::eFacility_Local1);
        a.Post("one", CSysLog::ePriority_Error);
        b.Post("two", CSysLog::ePriority_Info, CSysLog::eFacility_Mail);
        b.Post("three", CSysLog::ePriority_Info);
    }                                                // b was current: closed
    // The creation of b opens at once, that of a does not. A connection is reopened when the other
    // one was current, so "three" needs no new "open". The written number is facility plus
    // priority: 8 + 3 = 11, 16 + 6 = 22 for the mail override, 136 + 6 = 142 for b's own.
    std::vector<string> expect = {
        "open beta 8 136",
        "open alpha 1 8", "write 11 one",
        "open beta 8 136", "write 22 two", "write 142 three",
        "close"
    };
    EXPECT_EQ(expect, s_Calls);
}

TEST(SysLog, FacilityFromTheConfiguration)
{
    SRecorded rec;
    CThread::InitializeMainThreadId();
    vorn_test::CTestApp app;
    CSysLog log;
    // An unusable name leaves the facility unset, so each of the five posts is a bare "write 6 x"
    // without an "open".
    for (const char* bad : { "local8", "local", "kernel", "cron", "" }) {
        app.Set("LOG", "SysLogFacility", bad);
        log.HonorRegistrySettings();
        log.Post("x", CSysLog::ePriority_Info);
    }
    // Upper case is accepted. The facility is 152, so the post goes out as 152 + 6 = 158 after an
    // "open".
    app.Set("LOG", "SysLogFacility", "LOCAL3");
    log.HonorRegistrySettings();
    log.Post("y", CSysLog::ePriority_Info);
    std::vector<string> expect(5, "write 6 x");
    expect.push_back("open (null) 0 152");
    expect.push_back("write 158 y");
    // The minimum keeps the range valid if fewer than seven calls were recorded.
    EXPECT_EQ(expect, std::vector<string>(s_Calls.begin(), s_Calls.begin()
                                          + std::min<size_t>(7, s_Calls.size())));
}
