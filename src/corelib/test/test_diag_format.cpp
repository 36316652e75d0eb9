/*
 * Checks how a diagnostic record is turned into text and how the process-wide context supplies the
 * values around it. The format tests build a record with s_Message, render it through s_New or
 * s_Old and mostly compare the complete line, so a single changed blank fails them. The context
 * tests all work on the one object returned by GetDiagContext(), which means that what one test
 * leaves there is seen by the next. Checks that need an untouched context or set lasting values
 * therefore run in EXPECT_EXIT children, which report their verdict through the exit status.
 */
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

// The line number is fixed at 120, which is why the expected texts repeat it. The text must not be
// null, because its length is taken with strlen. No prefix is passed; a test that wants one sets
// m_Prefix afterwards.
SDiagMessage s_Message(const char* text, const char* file = "src/util/worker.cpp",
                       TDiagPostFlags flags = 0, int code = 0, int subcode = 0,
                       const char* err_text = nullptr, const char* module = nullptr,
                       const char* cls = "CWorker", const char* func = "Run",
                       EDiagSev sev = eDiag_Error)
{
    return SDiagMessage(sev, text, strlen(text), file, 120, flags, nullptr,
                        code, subcode, err_text, module, cls, func);
}

std::string s_New(const SDiagMessage& mess, int wflags = SDiagMessage::fWrite_NoPrefix)
{
    // SetFormat changes the record, so it is applied to a copy and the caller's record keeps its
    // own format. Forcing the format makes the result independent of the process-wide setting that
    // AutoFormatFollowsSetting switches.
    SDiagMessage copy(mess);
    copy.SetFormat(SDiagMessage::eFormat_New);
    std::string str;
    copy.Write(str, wflags);
    return str;
}

// Calls the old writer directly, bypassing the choice of format in Write(). The default flag drops
// the line end; pass 0 to see it.
std::string s_Old(const SDiagMessage& mess, int wflags = SDiagMessage::fWrite_NoEndOfLine)
{
    std::ostringstream os;
    mess.x_OldWrite(os, wflags);
    return os.str();
}

} // namespace

TEST(DiagFormat, NewLineBody)
{
    // With no module given, the name comes from the last directory in upper case:
    // "src/util/worker.cpp" gives UTIL. The path itself is cut down to "worker.cpp" unless
    // ePostFlag_LongFileName is set.
    EXPECT_EQ("Error: UTIL \"worker.cpp\", line 120: CWorker::Run() --- text\n",
              s_New(s_Message("text")));
    EXPECT_EQ("Error: UTIL \"src/util/worker.cpp\", line 120: CWorker::Run() --- text\n",
              s_New(s_Message("text", "src/util/worker.cpp", ePostFlag_LongFileName)));
    // Omitting the separator removes the "---" but leaves one blank between location and text.
    EXPECT_EQ("Error: UTIL \"worker.cpp\", line 120: CWorker::Run() text",
              s_New(s_Message("text", "src/util/worker.cpp", ePostFlag_OmitSeparator),
                    SDiagMessage::fWrite_NoPrefix | SDiagMessage::fWrite_NoEndOfLine));
    // An explicit module wins over the directory
    EXPECT_EQ("Error: objmgr(CX::eY) \"worker.cpp\", line 120: CWorker::Run() --- t\n",
              s_New(s_Message("t", "src/util/worker.cpp", 0, 3, 4, "CX::eY", "objmgr")));
    // The codes fill the parentheses as code.subcode only when there is no error text. In the case
    // above the same 3 and 4 were passed, yet "CX::eY" was printed instead.
    EXPECT_EQ("Error: UTIL(3.4) \"worker.cpp\", line 120: CWorker::Run() --- t\n",
              s_New(s_Message("t", "src/util/worker.cpp", 0, 3, 4)));
}

TEST(DiagFormat, NewLineMissingParts)
{
    // Neither module, file, codes nor error text: no module part at all
    EXPECT_EQ("Error: \"UNK_FILE\", line 120: UNK_FUNC --- t\n",
              s_New(s_Message("t", nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr)));
    // An empty file name counts as a missing one. The codes 1 and 2 still need a module to stand
    // behind, so UNK_MODULE appears here, unlike above. An empty class with a function gives
    // "::F()", whereas a null class and function give UNK_FUNC.
    EXPECT_EQ("Error: UNK_MODULE(1.2) \"UNK_FILE\", line 120: ::F() --- t\n",
              s_New(s_Message("t", "", 0, 1, 2, nullptr, nullptr, "", "F")));
    // A file without a directory gives an empty module, the blank remains
    EXPECT_EQ("Error:  \"a.cpp\", line 120: C:: --- t\n",
              s_New(s_Message("t", "a.cpp", 0, 0, 0, nullptr, nullptr, "C", "")));
    // The slash at the start has no directory name before it, so the module is empty here too. A
    // class with an empty function ends in "C::" without parentheses.
    EXPECT_EQ("Error:  \"a.cpp\", line 120: C:: --- t\n",
              s_New(s_Message("t", "/a.cpp", 0, 0, 0, nullptr, nullptr, "C", "")));
}

TEST(DiagFormat, NewLineSeverityAndEvents)
{
    // The note flag replaces the severity word but keeps its first letter: the helper's default
    // eDiag_Error becomes "Note[E]".
    EXPECT_EQ("Note[E]: UTIL \"worker.cpp\", line 120: CWorker::Run() --- t\n",
              s_New(s_Message("t", "src/util/worker.cpp", ePostFlag_IsNote)));
    // Records with ePostFlag_ApplicationLog show the event name where others show severity, module
    // and location. The name is padded to a fixed column, so the blanks stay even when nothing
    // follows them.
    SDiagMessage start(eDiag_Info, "", 0, nullptr, 0, ePostFlag_ApplicationLog);
    start.m_Event = SDiagMessage::eEvent_Start;
    EXPECT_EQ("start         \n", s_New(start));
    SDiagMessage extra(eDiag_Info, "", 0, nullptr, 0, ePostFlag_ApplicationLog);
    extra.m_Event = SDiagMessage::eEvent_Extra;
    extra.m_ExtraPairs.push_back(SDiagMessage::TExtraArg("a", "1"));
    extra.m_ExtraPairs.push_back(SDiagMessage::TExtraArg("b", "x y"));
    EXPECT_EQ("extra         a=1&b=x+y\n", s_New(extra));
    EXPECT_STREQ("request-stop", SDiagMessage::GetEventName(SDiagMessage::eEvent_RequestStop));
    EXPECT_STREQ("perf", SDiagMessage::GetEventName(SDiagMessage::eEvent_Perf));
    // A value outside the known events must give an empty string, not null; EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ("", SDiagMessage::GetEventName((SDiagMessage::EEventType) 17));
}

TEST(DiagFormat, StdPrefix)
{
    SDiagMessage mess = s_Message("t");
    // Set by hand so that the padding can be checked: thread 7 prints as 007, post number 12 as
    // 0012 and thread post number 3 as 0003.
    mess.m_Pid = 123456;
    mess.m_Tid = 7;
    mess.m_ProcessPostNumber = 12;
    mess.m_ThreadPostNumber = 3;
    // Passing 0 keeps the prefix, which s_New suppresses by default.
    std::string line = s_New(mess, 0);
    // 6-digit pid shifts everything; client and session are unknown here
    std::regex re("^123456/007/0000/(PB|P |PE) [0-9A-F]{16} 0012/0003 "
                  "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6} "
                  "\\S+ +UNK_CLIENT      UNK_SESSION              \\S+ Error: ");
    // The pattern is anchored at the start and ends after the severity, so the rest of the line is
    // not checked here. It allows three process states, since the state depends on what ran
    // before.
    EXPECT_TRUE(std::regex_search(line, re)) << line;
}

TEST(DiagFormat, UtcTimestamp)
{
    // The variable must stay set until both copies exist, because copying is what fixes the time
    // string. The checks run after it has been removed and thus see the captured strings.
    setenv("DIAG_UTC_TIMESTAMP", "true", 1);
    SDiagMessage utc = s_Message("t");
    SDiagMessage copy(utc);                   // copying captures the time
    // While this flag is true the variable has no effect: the second record is made with
    // DIAG_UTC_TIMESTAMP still set, yet its time carries no GMT suffix. The flag is static, so it
    // is reset before the checks.
    CDiagContext::sm_TallogSeverityLocked = true;
    SDiagMessage local(s_Message("t"));
    SDiagMessage local_copy(local);
    CDiagContext::sm_TallogSeverityLocked = false;
    unsetenv("DIAG_UTC_TIMESTAMP");
    EXPECT_TRUE(std::regex_match(copy.GetTimeString(),
                                 std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}GMT")))
        << copy.GetTimeString();
    EXPECT_TRUE(std::regex_match(local_copy.GetTimeString(),
                                 std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}")))
        << local_copy.GetTimeString();
}

TEST(DiagFormat, NewlineEscaping)
{
    // A newline becomes \v, while a real \v or 0xFF gets a 0xFF in front, so a bare \v can only
    // mean a newline. In the last row 0xFF is doubled, the newline turns into \v and the \v into
    // 0xFF \v; reading pairs from the left restores the input. The octal form \377 stops after
    // three digits, whereas \xFF would swallow a following 'b'.
    struct { std::string plain; std::string escaped; } cases[] = {
        { "a\nb",        "a\vb" },
        { "a\vb",        "a\377\vb" },
        { "a\377b",      "a\377\377b" },
        { "\n\n",        "\v\v" },
        { "plain",       "plain" },
        { "x\377\n\vy",  "x\377\377\v\377\vy" },
    };
    for (const auto& c : cases) {
        std::string s = c.plain;
        SDiagMessage::s_EscapeNewlines(s);
        // Both functions work in place, so the second call receives exactly what the first
        // produced.
        EXPECT_EQ(c.escaped, s);
        SDiagMessage::s_UnescapeNewlines(s);
        EXPECT_EQ(c.plain, s);
    }
    std::string lone = "a\377";               // a trailing 0xFF passes unchanged
    SDiagMessage::s_UnescapeNewlines(lone);
    EXPECT_EQ("a\377", lone);
    EXPECT_EQ("Error: UTIL \"worker.cpp\", line 120: CWorker::Run() --- a\vb\n",
              s_New(s_Message("a\nb")));
}

TEST(DiagFormat, OldLine)
{
    // The date and thread flags are left out because their output varies; OldLineDateTimeAndThread
    // covers them by pattern. The parts come out in the writer's own order, whatever the order of
    // the flags here.
    TDiagPostFlags all = ePostFlag_File | ePostFlag_Line | ePostFlag_Severity
        | ePostFlag_ErrorId | ePostFlag_Location | ePostFlag_Prefix;
    SDiagMessage mess = s_Message("text", "src/util/worker.cpp", all, 5, 6,
                                  nullptr, "mod");
    mess.m_Prefix = "pre";
    EXPECT_EQ("\"worker.cpp\", line 120: Error: (5.6) mod::CWorker::Run() - [pre] text",
              s_Old(mess));
    // Error text instead of the codes; location without module
    EXPECT_EQ("\"worker.cpp\", line 120: Error: (CX::eY) CWorker::Run() - text",
              s_Old(s_Message("text", "src/util/worker.cpp", all, 5, 6, "CX::eY")));
    // A set flag prints nothing when its value is missing: the empty file, the zero codes and the
    // null class all vanish together with their punctuation. The line number stays, and the
    // function then stands without "::".
    EXPECT_EQ("line 120: Error: Run() - text",
              s_Old(s_Message("text", "", all, 0, 0, nullptr, nullptr, nullptr)));
    // An empty function keeps the "::" after the class but gets no parentheses.
    EXPECT_EQ("mod::CWorker:: - text",
              s_Old(s_Message("text", "", ePostFlag_Location, 0, 0, nullptr, "mod",
                              "CWorker", "")));
    // Without the line flag the file is closed by a colon at once. As in the new format, the note
    // keeps the severity's letter, here W for a warning.
    EXPECT_EQ("\"worker.cpp\": Note[W]: text",
              s_Old(s_Message("text", "src/util/worker.cpp",
                              ePostFlag_File | ePostFlag_Severity | ePostFlag_IsNote,
                              0, 0, nullptr, nullptr, nullptr, nullptr, eDiag_Warning)));
    EXPECT_EQ("text\n", s_Old(s_Message("text", "x.cpp", 0), 0));
}

TEST(DiagFormat, OldLineGlobalOnlyFlags)
{
    // The flags changed below belong to the whole process, so this scope keeps them from reaching
    // later tests.
    CDiagRestorer restorer;
    SetDiagPostFlag(ePostFlag_OmitInfoSeverity);
    // Read from the process-wide flags only
    EXPECT_EQ("text", s_Old(s_Message("text", "", ePostFlag_Severity, 0, 0,
                                      nullptr, nullptr, nullptr, nullptr, eDiag_Info)));
    // The flag silences the word for eDiag_Info alone; a warning still shows its severity.
    EXPECT_EQ("Warning: text", s_Old(s_Message("text", "", ePostFlag_Severity, 0, 0,
                                     nullptr, nullptr, nullptr, nullptr, eDiag_Warning)));
    // ePostFlag_Default brings in the process-wide flags
    SetDiagPostAllFlags(ePostFlag_Line);
    // The process-wide set now holds ePostFlag_Line only, so the line number appears and the
    // severity does not, although the record itself names neither.
    EXPECT_EQ("line 120: text", s_Old(s_Message("text", "", ePostFlag_Default, 0, 0,
                                                nullptr, nullptr, nullptr, nullptr)));
}

TEST(DiagFormat, OldLineDateTimeAndThread)
{
    // T0 is the main thread, so this expectation holds only if the test runs there. regex_match
    // must cover the complete line, so no further part may appear.
    std::string line = s_Old(s_Message("t", "", ePostFlag_DateTime | ePostFlag_ThreadId));
    EXPECT_TRUE(std::regex_match(line, std::regex(
        "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d T0 t"))) << line;
}

TEST(DiagFormat, MergeLines)
{
    // A null setting means the variable is unset, and the record's flag then decides. "On" and
    // "Off" override the flag in either direction, while "Default" hands the decision back to it.
    struct { const char* setting; TDiagPostFlags flags; const char* expected; } cases[] = {
        { nullptr,   0,                     "a\nb" },
        { nullptr,   ePostFlag_MergeLines,  "a;b" },
        { "On",      0,                     "a;b" },
        { "Off",     ePostFlag_MergeLines,  "a\nb" },
        { "Default", ePostFlag_MergeLines,  "a;b" },
    };
    for (const auto& c : cases) {
        // Each round changes the variable and expects the next record to follow, so the setting
        // must not be read once and remembered.
        if (c.setting) setenv("DIAG_MERGE_LINES", c.setting, 1);
        else           unsetenv("DIAG_MERGE_LINES");
        EXPECT_EQ(c.expected, s_Old(s_Message("a\nb", "", c.flags)))
            << (c.setting ? c.setting : "unset");
    }
    unsetenv("DIAG_MERGE_LINES");
}

TEST(DiagFormat, AutoFormatFollowsSetting)
{
    // The record's format is not set here, so Write() picks it from the process-wide setting at
    // each call. That is why the same record gives two different lines below.
    SDiagMessage mess = s_Message("text", "x.cpp", ePostFlag_Severity);
    std::string old_line, new_line;
    mess.Write(old_line, SDiagMessage::fWrite_NoEndOfLine);
    EXPECT_EQ("Error: text", old_line);
    CDiagContext::SetOldPostFormat(false);
    mess.Write(new_line, SDiagMessage::fWrite_NoEndOfLine | SDiagMessage::fWrite_NoPrefix);
    CDiagContext::SetOldPostFormat(true);
    // The new format prints file, line and location although the record carries only
    // ePostFlag_Severity. The two blanks after "Error:" surround the empty module of a file
    // without a directory.
    EXPECT_EQ("Error:  \"x.cpp\", line 120: CWorker::Run() --- text", new_line);
}

TEST(DiagFormat, CopyIsSelfContained)
{
    // Declared outside the block so that the copy outlives the original record and both strings it
    // was built from.
    SDiagMessage* copy = nullptr;
    {
        std::string text = "temporary text";
        std::string file = "dir/file.cpp";
        // Error text and function are null on purpose: the copy has to keep them null and not turn
        // them into empty strings.
        SDiagMessage orig(eDiag_Warning, text.data(), text.size(), file.c_str(), 7,
                          0, "pfx", 1, 2, nullptr, nullptr, "C", nullptr);
        orig.m_SkipTee = true;
        copy = new SDiagMessage(orig);
        // Overwriting the buffers exposes a copy that merely borrowed the pointers, since it would
        // no longer hold the old characters.
        text.assign(text.size(), 'x');
        file.assign(file.size(), 'x');
    }
    EXPECT_EQ("temporary text", std::string(copy->m_Text, copy->m_TextLength));
    EXPECT_STREQ("dir/file.cpp", copy->m_File);
    EXPECT_STREQ("pfx", copy->m_Prefix);
    EXPECT_EQ(nullptr, copy->m_Function);
    EXPECT_EQ(nullptr, copy->m_ErrText);
    // The skip mark belongs to the one record it was set on and is deliberately expected not to
    // travel with the copy.
    EXPECT_FALSE(copy->m_SkipTee);
    SDiagMessage again = *copy;
    // Going through a reference makes the next line a self-assignment. An operator that freed its
    // strings before reading the source would lose "C" here.
    auto& same = again;
    again = same;
    EXPECT_STREQ("C", again.m_Class);
    delete copy;

    // Assigning a record that lacks a text clears it in the target
    SDiagMessage bare(eDiag_Info, "bare", 4, nullptr, 0, 0);
    again = bare;
    EXPECT_EQ(nullptr, again.m_Prefix);
    EXPECT_EQ(nullptr, again.m_Class);
    EXPECT_EQ("bare", std::string(again.m_Text, again.m_TextLength));
}

/////////////////////////////////////////////////////////////////////////////
// Context

TEST(DiagContext, Uid)
{
    CDiagContext& ctx = GetDiagContext();
    CDiagContext::TUID uid = ctx.GetUID();
    // The lowest hexadecimal digit of a UID is 1, and UpdateUID below keeps that digit too.
    EXPECT_EQ(1, uid & 0xF);
    std::string str = ctx.GetStringUID();
    EXPECT_TRUE(std::regex_match(str, std::regex("[0-9A-F]{16}"))) << str;
    EXPECT_EQ((unsigned long long) uid, std::stoull(str, nullptr, 16));
    // The upper 32 bits, 0x12345678, and the last digit survive the update. The mask hides the 28
    // bits between them, whose new value is not predicted. The result is only returned; the
    // context's own UID stays as it was.
    CDiagContext::TUID updated = ctx.UpdateUID(0x123456789ABCDEF1LL);
    EXPECT_EQ(0x1234567800000001ULL, (unsigned long long) updated & 0xFFFFFFFF0000000FULL);
    EXPECT_EQ(uid, ctx.GetUID());
}

TEST(DiagContext, UidHostHash)
{
    // A UID stays the same once obtained, and earlier tests in this process may already have asked
    // for it. In the child the host name is set before the first GetUID(), so the top 16 bits
    // reflect "a". The unsigned conversion makes the shift fill with zeros.
    FreshProcessDeathTests();
    EXPECT_EXIT({
        CDiagContext& ctx = GetDiagContext();
        ctx.SetHostname("a");
        unsigned long long uid = (unsigned long long) ctx.GetUID();
        exit((uid >> 48) == 6133 ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(DiagContext, AppStates)
{
    // The forms starting with A are a second spelling of the process states and are accepted on
    // input only for those three.
    struct { const char* text; EDiagAppState state; } cases[] = {
        { "PB", eAppState_ProcessBegin }, { "P", eAppState_ProcessRunning },
        { "PE", eAppState_ProcessEnd },   { "RB", eAppState_RequestBegin },
        { "R", eAppState_RequestRunning },{ "RE", eAppState_RequestEnd },
        { "AB", eAppState_ProcessBegin }, { "A", eAppState_ProcessRunning },
        { "AE", eAppState_ProcessEnd },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state, s_StrToAppState(c.text)) << c.text;
    }
    // "NS" is written for an unset state but refused when read, so the two conversions are not
    // full inverses. Reading is also case-sensitive.
    EXPECT_THROW(s_StrToAppState("NS"), CException);
    EXPECT_THROW(s_StrToAppState("p"), CException);
    EXPECT_STREQ("NS", s_AppStateToStr(eAppState_Unset));
    EXPECT_STREQ("RE", s_AppStateToStr(eAppState_RequestEnd));

    CDiagCapture capture;
    CDiagContext& ctx = GetDiagContext();
    EDiagAppState saved = ctx.GetGlobalAppState();
    // A request state applies on top of the process state: GetAppState() reports it, while the
    // global value must not move.
    ctx.SetAppState(eAppState_RequestRunning);
    EXPECT_EQ(eAppState_RequestRunning, ctx.GetAppState());
    EXPECT_EQ(saved, ctx.GetGlobalAppState());
    ctx.SetAppState(eAppState_ProcessRunning);      // clears the request's state
    EXPECT_EQ(eAppState_ProcessRunning, ctx.GetAppState());
    ctx.SetAppState((EDiagAppState) 9);
    // ASSERT stops the test here if nothing was captured, since the lines below index the first
    // entry. The rejected value 9 leaves the previous state in force.
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("Invalid EDiagAppState value", capture.Posted()[0].text);
    EXPECT_EQ(107, capture.Posted()[0].err_code);
    EXPECT_EQ(17, capture.Posted()[0].err_subcode);
    EXPECT_EQ(eAppState_ProcessRunning, ctx.GetAppState());
    ctx.SetProperty("app_state", "bogus");          // ignored silently
    EXPECT_EQ(1u, capture.Posted().size());
    ctx.SetProperty("app_state", "PE");
    EXPECT_EQ("PE", ctx.GetProperty("app_state"));
    // The process states set above would outlive this test, so the saved one is put back.
    ctx.SetGlobalAppState(saved);
}

TEST(DiagContext, Properties)
{
    CDiagContext& ctx = GetDiagContext();
    ctx.SetProperty("color", "global-red", CDiagContext::ePropertyMode_Global);
    // Without a mode this name is stored for the thread. Reading without a mode looks there first
    // and falls back to the global entry, so blue hides red until it is deleted.
    ctx.SetProperty("color", "thread-blue");
    EXPECT_EQ("thread-blue", ctx.GetProperty("color"));
    EXPECT_EQ("global-red", ctx.GetProperty("color", CDiagContext::ePropertyMode_Global));
    ctx.DeleteProperty("color");                    // only the thread's entry
    EXPECT_EQ("global-red", ctx.GetProperty("color"));
    // The thread's entry is gone by now, so the same call removes the global one.
    ctx.DeleteProperty("color");
    EXPECT_EQ("", ctx.GetProperty("color"));

    // The text is converted to a number. A failed conversion stores 0 and still marks the exit
    // code as set.
    ctx.SetProperty("exit_code", "not a number");
    EXPECT_TRUE(ctx.IsSetExitCode());
    EXPECT_EQ("0", ctx.GetProperty("exit_code"));
    ctx.SetProperty("exit_code", "3");
    EXPECT_EQ(3, ctx.GetExitCode());
    // Unset values differ by kind: a byte count reads as "0", an address as empty text.
    EXPECT_EQ("0", ctx.GetProperty("bytes_rd"));
    EXPECT_EQ("", ctx.GetProperty("client_ip"));
    EXPECT_TRUE(IsGlobalProperty("exit_signal"));
    EXPECT_FALSE(IsGlobalProperty("app_state"));
}

TEST(DiagContext, HostIpAndAppName)
{
    FreshProcessDeathTests();
    // The application name can be set only once per process, hence the child. "10.1.2" has three
    // parts instead of four; it is rejected with a message and also clears the good address set
    // before. Each size check comes before the index it protects. The raw name "my app" is kept
    // beside its encoded form "my+app", and the later "other" changes neither.
    EXPECT_EXIT({
        CDiagCapture capture;
        CDiagContext& ctx = GetDiagContext();
        ctx.SetHostIP("10.1.2.3");
        bool ok = ctx.GetProperty("host_ip_addr") == "10.1.2.3";
        ctx.SetHostIP("10.1.2");
        ok = ok  &&  ctx.GetProperty("host_ip_addr").empty();
        ok = ok  &&  capture.Posted().size() == 1
            &&  capture.Posted()[0].text == "Bad host IP value: 10.1.2";
        ctx.SetAppName("my app");
        ok = ok  &&  capture.Posted().size() == 2
            &&  capture.Posted()[1].text
                == "Illegal characters in application name: 'my app', using URL-encode.";
        ctx.SetAppName("other");
        ok = ok  &&  capture.Posted().size() == 3
            &&  capture.Posted()[2].text == "Application name cannot be changed.";
        ok = ok  &&  ctx.GetAppName() == "my app"  &&  ctx.GetEncodedAppName() == "my+app";
        exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// Context texts and extra pairs share the toolkit's first URL mode: '~' is
// escaped while '$' and ',' stay, and a blank becomes '+'.
static bool s_CheckContextEncodingAndHostIp(void)
{
    CDiagCapture capture;
    CDiagContext& ctx = GetDiagContext();
    ctx.SetHostname("h~1$2,3 4");
    bool ok = ctx.GetHostname() == "h~1$2,3 4"
        &&  ctx.GetEncodedHostname() == "h%7E1$2,3+4";
    // The slash is escaped, giving "s%2F1".
    ctx.SetDefaultSessionID("s/1");
    ok = ok  &&  ctx.GetEncodedSessionID() == "s%2F1";
    // The bad rows are an octet above 255, a trailing blank and an empty text. They follow valid
    // addresses, so they also show that a refused value empties the property and does not leave
    // the old one.
    struct { const char* ip; bool good; } kCases[] = {
        { "255.255.255.255", true  }, { "::1",       true  },
        { "fe80::1%eth0",    true  }, { "1.2.3.256", false },
        { "1.2.3.4 ",        false }, { "",          false }
    };
    for (const auto& c : kCases) {
        ctx.SetHostIP(c.ip);
        ok = ok  &&  ctx.GetProperty("host_ip_addr") == (c.good ? c.ip : "");
    }
    // Three messages in total match the three bad rows, the empty one included.
    return ok  &&  capture.Posted().size() == 3;
}

TEST(DiagContext, UrlEncodedTextsAndHostIp)
{
    // Names and values are encoded by different rules. In the name "a b~" the blank is replaced by
    // a visible marker holding its code %20 and '~' passes; in the value '=' and '&' are escaped,
    // as they would otherwise split the pair. An empty value keeps its "n=".
    SDiagMessage msg = s_Message("extra");
    msg.m_ExtraPairs.push_back(SDiagMessage::TExtraArg("a b~", "x=y&$,"));
    msg.m_ExtraPairs.push_back(SDiagMessage::TExtraArg("n", ""));
    EXPECT_EQ("a[INVALID_TALLOG_SYMBOL:%20]b~=x%3Dy%26$,&n=", msg.FormatExtraMessage());

    FreshProcessDeathTests();
    EXPECT_EXIT(exit(s_CheckContextEncodingAndHostIp() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(DiagContext, PostNumbers)
{
    // Reading does not use up a number. Each record takes the next one when it is constructed, not
    // when it is written, so nothing else may create a record between these lines.
    CDiagContext::TCount before = CDiagContext::GetProcessPostNumber(ePostNumber_Read);
    SDiagMessage a = s_Message("a");
    SDiagMessage b = s_Message("b");
    EXPECT_EQ(before + 1, a.m_ProcessPostNumber);
    EXPECT_EQ(before + 2, b.m_ProcessPostNumber);
    EXPECT_EQ(a.m_ThreadPostNumber + 1, b.m_ThreadPostNumber);
    EXPECT_EQ(0u, a.m_Tid);                         // the main thread
}

TEST(DiagContext, RWLockSwitchRefusedWhileHeld)
{
    {
        // The kind of lock cannot be exchanged while it is held, so the switch throws here and
        // works only after the block has released it.
        CDiagLock lock(CDiagLock::eDiagLock_Read);
        EXPECT_THROW(g_Diag_Use_RWLock(false), CCoreException);
        CDiagLock nested(CDiagLock::eDiagLock_Write);   // re-entrant
    }
    // The same nesting is repeated with the other kind of lock, this time asking for read while
    // holding write.
    g_Diag_Use_RWLock(false);
    {
        CDiagLock lock(CDiagLock::eDiagLock_Write);
        CDiagLock nested(CDiagLock::eDiagLock_Read);
    }
    g_Diag_Use_RWLock(true);
}

// Re-entrant for its holder, exclusive for everyone else, in both lock modes
// and for the post lock.
TEST(DiagContext, DiagLockExcludesOtherThreads)
{
    const CDiagLock::ELockType kTypes[] = {
        CDiagLock::eDiagLock_Write, CDiagLock::eDiagLock_Read,
        CDiagLock::eDiagLock_Post
    };
    for (bool rw : { true, false }) {
        // This is allowed only because the previous round has released its lock and joined its
        // thread.
        g_Diag_Use_RWLock(rw);
        for (CDiagLock::ELockType type : kTypes) {
            SCOPED_TRACE(std::string(rw ? "rw " : "mutex ") + char('0' + type));
            std::atomic<bool> taken(false);
            // Declared outside the locked block because it must be joined after the release.
            // Joining inside would deadlock, with this thread waiting for one that waits for its
            // lock.
            std::thread other;
            {
                CDiagLock lock(type);
                CDiagLock nested(type);
                other = std::thread([&taken, type, rw]() {
                    // Readers share the RW lock, so let the other one write
                    CDiagLock lock2(rw  &&  type == CDiagLock::eDiagLock_Read
                                    ? CDiagLock::eDiagLock_Write : type);
                    taken = true;
                });
                // Gives the other thread time to get in if the lock does not hold it back. A
                // thread that starts late cannot cause a false failure; the check is then merely
                // weaker.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EXPECT_FALSE(taken.load());
            }
            other.join();
            EXPECT_TRUE(taken.load());
        }
    }
    g_Diag_Use_RWLock(true);
}

TEST(DiagContext, HitIds)
{
    FreshProcessDeathTests();
    // Sources of the default hit id, each in a process of its own
    struct { const char* phid; const char* log_hit; const char* job;
             const char* task; const char* expected; } cases[] = {
        { nullptr, "ABC", "42", "7",  "ABC.00042.007" },
        { nullptr, "ABC", "42", "x7", "ABC.00042.001" },
        { nullptr, "ABC.00042", "42", "7", "ABC.00042.007" },
        { nullptr, "ABC", nullptr, "7", "ABC" },
        { "PH", "ABC", "42", "7", "PH" },
    };
    // HTTP_VORN_PHID wins and is used unchanged. Otherwise the job is padded to five digits and
    // the task to three: "ABC", 42 and 7 give "ABC.00042.007". A task that is not a number counts
    // as 1, a job part already present is not added twice, and without a job the task is ignored.
    for (const auto& c : cases) {
        EXPECT_EXIT({
            auto set = [](const char* name, const char* value) {
                // A null value must remove the variable, as the child could otherwise inherit one
                // from its surroundings.
                if (value) setenv(name, value, 1); else unsetenv(name);
            };
            set("HTTP_VORN_PHID", c.phid);
            set("VORN_LOG_HIT_ID", c.log_hit);
            set("JOB_ID", c.job);
            set("SGE_TASK_ID", c.task);
            std::string id = GetDiagContext().GetDefaultHitID();
            fprintf(stderr, "[%s]", id.c_str());
            exit(id == c.expected ? 0 : 1);
        }, ::testing::ExitedWithCode(0), "") << c.expected;
    }
    // The lookup comes first because it must neither create nor store an id, while
    // GetDefaultHitID() does both. A generated id has 32 characters: the UID in the first 16, the
    // request number in six from position 22 and a counter in the last four. The default id has
    // FFFFFF in place of the request number.
    EXPECT_EXIT({
        unsetenv("HTTP_VORN_PHID");
        unsetenv("VORN_LOG_HIT_ID");
        CDiagContext& ctx = GetDiagContext();
        bool ok = ctx.x_GetDefaultHitID(CDiagContext::eDefaultHitId_Lookup).empty()
            &&  !ctx.x_IsSetDefaultHitID();
        std::string first = ctx.GetNextHitID();
        std::string dflt = ctx.GetDefaultHitID();
        ok = ok  &&  first.size() == 32  &&  first.substr(28) == "0001"
            &&  first.substr(22, 6) == "000000"          // no request id
            &&  dflt.substr(16 + 6, 6) == "FFFFFF"
            &&  dflt == ctx.GetDefaultHitID()            // kept
            &&  first.substr(0, 16) == ctx.GetStringUID();
        exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// Runs as an exit handler and ends the process with _exit, so its verdict replaces the status 2
// passed to exit(). Calling exit() again from a handler would be undefined.
static void s_CheckPropertiesAtExit(void)
{
    CDiagContext& ctx = GetDiagContext();
    bool ok = ctx.GetProperty("moved", CDiagContext::ePropertyMode_Global) == "thread"
        &&  ctx.GetProperty("kept", CDiagContext::ePropertyMode_Global) == "global";
    _exit(ok ? 0 : 1);
}

TEST(DiagContext, MainThreadPropertiesSurviveItsExit)
{
    FreshProcessDeathTests();
    // Exit handlers run in reverse order of registration, so this one is registered before the
    // context is fetched. "moved" exists only for the thread and has to become global when the
    // thread's data goes; "kept" also has a global value, which must not be overwritten. Status 2
    // is seen only if the handler never ran.
    EXPECT_EXIT({
        atexit(s_CheckPropertiesAtExit);     // runs after the cleanup
        CDiagContext& ctx = GetDiagContext();
        ctx.SetProperty("moved", "thread");
        ctx.SetProperty("kept", "thread");
        ctx.SetProperty("kept", "global", CDiagContext::ePropertyMode_Global);
        exit(2);
    }, ::testing::ExitedWithCode(0), "");
}
