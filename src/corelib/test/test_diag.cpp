/*
 * Checks the diagnostics library by changing its settings, posting messages through the macros or
 * a CVornDiag builder, and comparing what a capturing handler received. Tests that post usually
 * hold a CDiagCapture, whose Posted() list and m_Console list separate ordinary posts from console
 * ones. Levels, flags, prefixes and the handler outlive a single test, so scope objects such as
 * CDiagRestorer put them back. Cases that end the process or depend on start-up run as gtest death
 * tests, where the child reports through its exit code and stderr. The DiagCompileInfo tests need
 * none of this and work on location objects directly.
 */
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

// Counts how often it is formatted, to prove suppressed values are not.
struct SCounted { static int sm_Count; };
// Lasts for the whole process, so a test sets it to zero before posting and then reads it.
int SCounted::sm_Count = 0;
std::ostream& operator<<(std::ostream& os, const SCounted&)
{
    ++SCounted::sm_Count;
    return os << "counted";
}

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Severities, flags and settings

TEST(DiagSettings, CompareDiagPostLevel)
{
    // Trace ranks lowest, below Info, although in text form Trace is "9" and Info is "0".
    // Comparing those digits would give the opposite order.
    EXPECT_EQ(-1, CompareDiagPostLevel(eDiag_Trace, eDiag_Info));
    EXPECT_EQ(1,  CompareDiagPostLevel(eDiag_Info, eDiag_Trace));
    EXPECT_EQ(0,  CompareDiagPostLevel(eDiag_Trace, eDiag_Trace));
    EXPECT_EQ(0,  CompareDiagPostLevel(eDiag_Error, eDiag_Error));
    // Only the sign matters for levels that are not neighbours, while the checks above pin exact
    // values.
    EXPECT_LT(CompareDiagPostLevel(eDiag_Warning, eDiag_Fatal), 0);
}

TEST(DiagSettings, StrToSeverityLevel)
{
    // Names match in any letter case and digits are accepted too. Rows with ok false still expect
    // -1 in the output: unknown text makes the call return false and also overwrites the severity.
    struct { const char* text; bool ok; int sev; } cases[] = {
        { "warning", true, eDiag_Warning },
        { "WARNING", true, eDiag_Warning },
        { "1",       true, eDiag_Warning },
        { "9",       true, eDiag_Trace },
        { "0",       true, eDiag_Info },
        { "Fatal",   true, eDiag_Fatal },
        { "-1",      false, -1 },
        { "loud",    false, -1 },
    };
    for (const auto& c : cases) {
        // Starts from Critical, a value no row expects, so a call that left the output alone would
        // show up.
        EDiagSev sev = eDiag_Critical;
        EXPECT_EQ(c.ok, CVornDiag::StrToSeverityLevel(c.text, sev)) << c.text;
        EXPECT_EQ(c.sev, (int) sev) << c.text;
    }
    // Empty and null text fail differently from unknown text: the output keeps its former value
    // instead of becoming -1.
    EDiagSev sev = eDiag_Critical;
    EXPECT_FALSE(CVornDiag::StrToSeverityLevel("", sev));
    EXPECT_EQ(eDiag_Critical, sev);
    EXPECT_FALSE(CVornDiag::StrToSeverityLevel(nullptr, sev));
    EXPECT_EQ(eDiag_Critical, sev);
}

TEST(DiagSettings, PostLevelTraceAndRange)
{
    CDiagRestorer restorer;
    SetDiagPostLevel(eDiag_Warning);
    // Tracing is switched off first, so that finding it enabled below can only come from setting
    // the post level to Trace.
    SetDiagTrace(eDiagTrace_Disable);
    // SetDiagPostLevel returns the level it replaces, so each check reads the effect of the call
    // before it. Here Warning comes back while Trace is being set.
    EXPECT_EQ(eDiag_Warning, SetDiagPostLevel(eDiag_Trace));
    EXPECT_EQ(eDiag_Info, SetDiagPostLevel(eDiag_Error));   // stored as Info
    EXPECT_TRUE(CDiagBuffer::GetTraceEnabled());            // and tracing stays on

    try {
        // An out-of-range severity must throw before anything is stored; the last check of this
        // test relies on the level still being Error.
        SetDiagPostLevel((EDiagSev) 6);
        FAIL() << "no exception";
    }
    catch (const CCoreException& e) {
        EXPECT_EQ(CCoreException::eInvalidArg, e.GetErrCode());
        EXPECT_EQ("SetDiagPostLevel() -- Severity must be in the range "
                  "[eDiagSevMin..eDiagSevMax]", e.GetMsg());
    }
    // Trace is accepted as a post level but refused as a die level.
    EXPECT_THROW(SetDiagDieLevel(eDiag_Trace), CCoreException);
    EXPECT_EQ(eDiag_Error, SetDiagPostLevel(eDiag_Error));  // unchanged by the throw
}

TEST(DiagSettings, FixedPostLevel)
{
    CDiagRestorer restorer;
    // While the level is fixed, SetDiagPostLevel reports it but changes nothing, which is why two
    // calls in a row with Warning both return Info.
    SetDiagFixedPostLevel(eDiag_Info);
    EXPECT_EQ(eDiag_Info, SetDiagPostLevel(eDiag_Warning));
    EXPECT_EQ(eDiag_Info, SetDiagPostLevel(eDiag_Warning));
    // Passing false lifts the lock. The next call still returns Info, the level until then, but
    // now stores Warning, and the call after it returns that Warning.
    EXPECT_FALSE(DisableDiagPostLevelChange(false));
    EXPECT_EQ(eDiag_Info, SetDiagPostLevel(eDiag_Warning));
    EXPECT_EQ(eDiag_Warning, SetDiagPostLevel(eDiag_Error));
}

TEST(DiagSettings, EnvironmentPostLevelFixesIt)
{
    FreshProcessDeathTests();
    // The set-up at program start decides the level: the variable is set
    // before the fresh process starts
    setenv("DIAG_POST_LEVEL", "Info", 1);
    // A failed expectation in the child would not reach the parent, so the whole result is folded
    // into the exit code. The second SetDiagPostLevel must again return Info, which shows that the
    // first one was ignored.
    EXPECT_EXIT({
        bool enabled = CDiagBuffer::GetSeverityChangeEnabledFirstTime();
        EDiagSev old = SetDiagPostLevel(eDiag_Warning);
        exit(!enabled  &&  old == eDiag_Info
             &&  SetDiagPostLevel(eDiag_Warning) == eDiag_Info ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
    // Text that names no severity does not fix the level, so changes remain enabled.
    setenv("DIAG_POST_LEVEL", "loud", 1);
    EXPECT_EXIT({
        exit(CDiagBuffer::GetSeverityChangeEnabledFirstTime() ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
    // The variable was set in the parent, and child processes inherit its environment. Left in
    // place, it would fix the level in later death tests as well.
    unsetenv("DIAG_POST_LEVEL");
}

TEST(DiagSettings, EnvironmentTraceSwitch)
{
    // Unlike the post level above, the variable is set inside the child, before the capture and
    // the first trace, so the test relies on the switch not having been read before then.
    FreshProcessDeathTests();
    // Any non-empty value turns tracing on, "0" included
    EXPECT_EXIT({
        setenv("DIAG_TRACE", "0", 1);
        CDiagCapture capture;
        _TRACE("traced");
        bool ok = capture.Posted().size() == 1
            &&  (capture.Posted()[0].flags & ePostFlag_Trace) == ePostFlag_Trace;
        exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
    // An empty value counts as no value, even though the variable exists.
    EXPECT_EXIT({
        setenv("DIAG_TRACE", "", 1);
        CDiagCapture capture;
        _TRACE("not traced");
        exit(capture.Posted().empty() ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(DiagSettings, PostAllFlags)
{
    CDiagRestorer restorer;
    // Gives the test a known start, since the flags in force beforehand are not checked.
    SetDiagPostAllFlags(kDefaultPostFlags);
    // ePostFlag_Default stands for the whole default set here, and the bit 0x4000000 does not
    // survive: the next call returns just the defaults plus DateTime.
    SetDiagPostAllFlags(ePostFlag_Default | ePostFlag_DateTime | 0x4000000);
    EXPECT_EQ(kDefaultPostFlags | ePostFlag_DateTime,
              SetDiagPostAllFlags(ePostFlag_DateTime));
    // Getting back DateTime alone shows that the call replaces the flags rather than adding to
    // them.
    EXPECT_EQ(ePostFlag_DateTime, SetDiagPostAllFlags(kDefaultPostFlags));
    SetDiagPostFlag(ePostFlag_Default);       // ignored
    EXPECT_EQ(kDefaultPostFlags, SetDiagPostAllFlags(kDefaultPostFlags));
}

TEST(DiagSettings, ForceImportantFlags)
{
    CDiagRestorer restorer;
    // A global MergeLines bit is imposed on a message that asked only for Line. A message carrying
    // ePostFlag_UseExactUserFlags opts out and gets its flags back unchanged.
    SetDiagPostFlag(ePostFlag_MergeLines);
    EXPECT_EQ(ePostFlag_Line | ePostFlag_MergeLines,
              CVornDiag::ForceImportantFlags(ePostFlag_Line));
    EXPECT_EQ(ePostFlag_Line | ePostFlag_UseExactUserFlags,
              CVornDiag::ForceImportantFlags(ePostFlag_Line | ePostFlag_UseExactUserFlags));
    // Important bits the message asks for but the globals lack are dropped
    UnsetDiagPostFlag(ePostFlag_MergeLines);
    EXPECT_EQ(ePostFlag_Line,
              CVornDiag::ForceImportantFlags(ePostFlag_Line | ePostFlag_OmitSeparator));
}

TEST(DiagSettings, Prefixes)
{
    CDiagCapture capture;
    PushDiagPostPrefix("X");
    PushDiagPostPrefix("Y");
    // Empty and null prefixes leave no trace in the joined text: the result is X::Y::Z, with no
    // doubled separator between Y and Z.
    PushDiagPostPrefix("");
    PushDiagPostPrefix(nullptr);
    PushDiagPostPrefix("Z");
    EXPECT_EQ("X::Y::Z", GetDiagBuffer().GetPostPrefix());
    PopDiagPostPrefix();
    EXPECT_EQ("X::Y", GetDiagBuffer().GetPostPrefix());
    ERR_POST("with prefix");
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("Error: [X::Y] with prefix", capture.Posted()[0].line);
    {
        // Pushes A for this scope and pops it at the closing brace, so the prefix is X::Y again
        // afterwards.
        CDiagAutoPrefix autoprefix("A");
        EXPECT_EQ("X::Y::A", GetDiagBuffer().GetPostPrefix());
    }
    EXPECT_EQ("X::Y", GetDiagBuffer().GetPostPrefix());
    // Replaces the joined text and leaves nothing to pop, so the pop below cannot bring X back.
    SetDiagPostPrefix("direct");
    EXPECT_EQ("direct", GetDiagBuffer().GetPostPrefix());
    PopDiagPostPrefix();                         // empty stack: no change
    EXPECT_EQ("direct", GetDiagBuffer().GetPostPrefix());
    // Removes the prefix from this thread; tests that compare whole lines, such as
    // ErrorCodeOnlyMessage, expect none.
    SetDiagPostPrefix(nullptr);
}

TEST(DiagSettings, AbortExitCodes)
{
    FreshProcessDeathTests();
    // With the variable unset or "yes" the process must exit with code 255, not die from a signal.
    EXPECT_EXIT({ unsetenv("DIAG_SILENT_ABORT"); Abort(); },
                ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT({ setenv("DIAG_SILENT_ABORT", "yes", 1); Abort(); },
                ::testing::ExitedWithCode(255), "");
    // EXPECT_DEATH accepts any nonzero exit code or a signal, so the way the process ends is left
    // open here.
    EXPECT_DEATH({ setenv("DIAG_SILENT_ABORT", "no", 1); Abort(); }, "");
}

static int s_AbortHandlerCalls = 0;
// Writes to stderr because that is the stream a death test matches its pattern against.
static void s_AbortHandler(void) { ++s_AbortHandlerCalls; fputs("handler ran", stderr); }

TEST(DiagSettings, AbortHandlerRunsFirst)
{
    FreshProcessDeathTests();
    // The handler returns normally, and Abort() must still end the process with 255 afterwards.
    EXPECT_EXIT({ SetAbortHandler(s_AbortHandler); Abort(); },
                ::testing::ExitedWithCode(255), "handler ran");
}

TEST(DiagSettings, RestorerBringsBackLevelAndHandler)
{
    CDiagHandler* before = GetDiagHandler();
    // Declared outside the block because the handler writes to it when it is destroyed, which
    // happens as the block ends.
    bool installed_destroyed = false;
    {
        CDiagRestorer restorer;
        SetDiagPostLevel(eDiag_Info);
        // Ownership passes to the library with the true argument below, so the test never deletes
        // this handler itself.
        CCaptureHandler* handler = new CCaptureHandler;
        handler->m_Destroyed = &installed_destroyed;
        SetDiagHandler(handler, true);           // the saved one is not deleted
        EXPECT_EQ(handler, GetDiagHandler());
    }
    // Leaving the block put the former handler back and deleted the one installed inside, as the
    // library owned it.
    EXPECT_TRUE(installed_destroyed);
    EXPECT_EQ(before, GetDiagHandler());
    EXPECT_EQ(eDiag_Error, SetDiagPostLevel(eDiag_Error));
    // Putting the former handler back must not count as installing one, so the library still
    // reports that none was set.
    EXPECT_FALSE(IsSetDiagHandler());
}

TEST(DiagSettings, LogConfigReaders)
{
    // A reader looks for the setting name after VORN_CONFIG__LOG__, so asking for "File" reads
    // VORN_CONFIG__LOG__File. A value that is not a yes or no word gives the caller's default,
    // just like a missing variable.
    setenv("VORN_CONFIG__LOG__TryRootLogFirst", "yes", 1);
    setenv("VORN_CONFIG__LOG__IgnoreEnvArg", "perhaps", 1);
    setenv("VORN_CONFIG__LOG__File", "", 1);
    EXPECT_TRUE(s_GetLogConfigBool("TryRootLogFirst", false));
    EXPECT_TRUE(s_GetLogConfigBool("IgnoreEnvArg", true));      // not a word
    EXPECT_FALSE(s_GetLogConfigBool("NoSuchSetting", false));
    EXPECT_EQ("", s_GetLogConfigString("File", "dflt"));         // set, empty
    EXPECT_EQ("dflt", s_GetLogConfigString("FILE", "dflt"));     // no case change
    // The environment belongs to the process, so these would stay visible to later tests.
    unsetenv("VORN_CONFIG__LOG__TryRootLogFirst");
    unsetenv("VORN_CONFIG__LOG__IgnoreEnvArg");
    unsetenv("VORN_CONFIG__LOG__File");
}

/////////////////////////////////////////////////////////////////////////////
// Composing and posting

TEST(DiagPost, SuppressedValuesAreNotFormatted)
{
    // With no argument the capture posts from Error up, so Warning and Info are held back below
    // and Error passes.
    CDiagCapture capture;
    SCounted::sm_Count = 0;
    ERR_POST(Warning << SCounted());
    ERR_POST(Info << SCounted());
    EXPECT_EQ(0, SCounted::sm_Count);
    EXPECT_TRUE(capture.Posted().empty());
    ERR_POST(Error << SCounted());
    // Exactly one: a posted value is formatted once, not once for testing and again for writing.
    EXPECT_EQ(1, SCounted::sm_Count);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("counted", capture.Posted()[0].text);
}

TEST(DiagPost, TraceOnlyWhenEnabled)
{
    CDiagCapture capture;
    // Set explicitly, since the DIAG_TRACE variable of the surrounding environment could have
    // turned tracing on.
    SetDiagTrace(eDiagTrace_Disable);
    _TRACE("invisible " << 1);
    EXPECT_TRUE(capture.Posted().empty());
    SetDiagTrace(eDiagTrace_Enable);
    _TRACE("visible " << 2);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("visible 2", capture.Posted()[0].text);
    EXPECT_EQ(eDiag_Trace, capture.Posted()[0].severity);
    // Compares against the full mask instead of testing for nonzero, so every bit in
    // ePostFlag_Trace has to be set.
    EXPECT_EQ(ePostFlag_Trace, capture.Posted()[0].flags & ePostFlag_Trace);
}

TEST(DiagPost, FatalAbortsUnlessDieLevelIgnored)
{
    FreshProcessDeathTests();
    // The exit(0) is reached only if the Fatal post returns, and then the expected code 255 does
    // not match.
    EXPECT_EXIT({
        unsetenv("DIAG_SILENT_ABORT");
        ERR_POST(Fatal << "the end");
        exit(0);
    }, ::testing::ExitedWithCode(255), "Fatal: .*the end");

    CDiagCapture capture;
    // From here on the test process itself posts a Fatal message. The die level must be ignored
    // before that, or the whole test run would end.
    IgnoreDiagDieLevel(true);
    ERR_POST(Fatal << "survived");
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Fatal, capture.Posted()[0].severity);
}

TEST(DiagPost, DieLevelForcesPostingAndAborts)
{
    // With the post level at Fatal, an Error message would normally be held back. The die level at
    // Error overrides that, so the text must appear on stderr and the child must end with 255.
    FreshProcessDeathTests();
    // A message that would abort is never suppressed by the post level
    EXPECT_EXIT({
        SetDiagPostLevel(eDiag_Fatal);
        SetDiagDieLevel(eDiag_Error);
        ERR_POST(Error << "below post level");
        exit(0);
    }, ::testing::ExitedWithCode(255), "below post level");
}

TEST(DiagPost, ErrorCodeOnlyMessage)
{
    CDiagCapture capture;
    ERR_POST_XX(107, 5, "");
    CVornDiag(DIAG_COMPILE_INFO).GetRef() << ErrCode(12, 3) << Endm;
    // Both messages have empty text and are still posted, because an error code alone is enough
    // content.
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(12, capture.Posted()[1].err_code);
    EXPECT_EQ(3,  capture.Posted()[1].err_subcode);
    // The trailing space separates the code from the text, and stays although the text is empty.
    EXPECT_EQ("Error: (12.3) ", capture.Posted()[1].line);
}

TEST(DiagPost, SeverityManipulatorSplitsMessage)
{
    // Captures from Warning up, so that both halves of the split message get through.
    CDiagCapture capture(eDiag_Warning);
    // ERR_POST starts at Error. The Warning manipulator first posts what has been gathered so far
    // at that severity, then the rest continues as a new Warning message.
    ERR_POST("first" << Warning << "second");
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("first", capture.Posted()[0].text);
    EXPECT_EQ(eDiag_Error, capture.Posted()[0].severity);
    EXPECT_EQ("second", capture.Posted()[1].text);
    EXPECT_EQ(eDiag_Warning, capture.Posted()[1].severity);
}

// Each setting that moves the composing threshold, with a value inserted
// and the builder's severity just below or at it.
TEST(DiagPost, LevelTestUnderEachSetting)
{
    // Two rows differ only in severity to locate the threshold: with the post level at Error and
    // the tallog severity locked, Warning is shown and Info is not. In "die level ignored" a die
    // level of Warning would force a Warning out, but once it is ignored the post level of Error
    // decides again.
    struct {
        const char* name;
        EDiagSev    post, die;
        bool        ignore_die, trace, tallog_locked, console;
        EDiagSev    sev;
        bool        shown;
    } cases[] = {
        { "below post level",   eDiag_Error,   eDiag_Fatal,   false, false, false, false, eDiag_Warning, false },
        { "at post level",      eDiag_Warning, eDiag_Fatal,   false, false, false, false, eDiag_Warning, true  },
        { "tallog cap lowers",  eDiag_Error,   eDiag_Fatal,   false, false, true,  false, eDiag_Warning, true  },
        { "tallog cap only",    eDiag_Error,   eDiag_Fatal,   false, false, true,  false, eDiag_Info,    false },
        { "die level ignored",  eDiag_Error,   eDiag_Warning, true,  false, false, false, eDiag_Warning, false },
        { "trace post level",   eDiag_Trace,   eDiag_Fatal,   false, true,  false, false, eDiag_Info,    true  },
        { "then tracing off",   eDiag_Trace,   eDiag_Fatal,   false, false, false, false, eDiag_Trace,   false },
        { "trace on",           eDiag_Error,   eDiag_Fatal,   false, true,  false, false, eDiag_Trace,   true  },
        { "trace off",          eDiag_Error,   eDiag_Fatal,   false, false, false, false, eDiag_Trace,   false },
        { "global console",     eDiag_Error,   eDiag_Fatal,   false, false, false, true,  eDiag_Info,    true  },
    };
    for (const auto& c : cases) {
        // A new capture for each row, so the counts below hold only that row's message.
        CDiagCapture capture;
        SetDiagPostLevel(c.post);      // Trace also turns tracing on
        // Has to follow SetDiagPostLevel, which turns tracing on when given Trace. The row "then
        // tracing off" depends on this order.
        SetDiagTrace(c.trace ? eDiagTrace_Enable : eDiagTrace_Disable);
        SetDiagDieLevel(c.die);
        IgnoreDiagDieLevel(c.ignore_die);
        if (c.console) {
            SetDiagPostFlag(ePostFlag_IsConsole);
        }
        CDiagContext::sm_TallogSeverityLocked = c.tallog_locked;
        SCounted::sm_Count = 0;
        CVornDiag(DIAG_COMPILE_INFO, c.sev).GetRef() << SCounted() << Endm;
        // Put back right after the post, before any check, so the lock cannot leak into the next
        // row or a later test.
        CDiagContext::sm_TallogSeverityLocked = false;
        // A message can end up in either list. In the "global console" row the Info message is
        // below the post level and still counts as shown.
        size_t shown = capture.Posted().size() + capture->m_Console.size();
        // The value must be formatted exactly when the message is shown, so the count is 1 or 0
        // and never drifts from the next check.
        EXPECT_EQ(c.shown ? 1 : 0, SCounted::sm_Count) << c.name;
        EXPECT_EQ(c.shown, shown > 0) << c.name;
    }
}

// Text before and after a severity manipulator, one part suppressed
TEST(DiagPost, SeverityManipulatorAroundSuppressedText)
{
    // At this level Info text is dropped while Warning and Error text is kept, so each post below
    // has one visible part.
    CDiagCapture capture(eDiag_Warning);
    ERR_POST(Info << "hidden" << Warning << "shown");
    // The change to Info posts "first" as an Error; what follows, the number included, is thrown
    // away.
    ERR_POST(Error << "first" << Info << "hidden" << 1);
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("shown", capture.Posted()[0].text);
    EXPECT_EQ(eDiag_Warning, capture.Posted()[0].severity);
    EXPECT_EQ("first", capture.Posted()[1].text);
    EXPECT_EQ(eDiag_Error, capture.Posted()[1].severity);
    // The code of a suppressed message does not reach the next one
    ERR_POST_XX(12, 3, Info << "hidden");
    ERR_POST(Warning << "plain");
    ASSERT_EQ(3u, capture.Posted().size());
    EXPECT_EQ(0, capture.Posted()[2].err_code);
}

TEST(DiagPost, NewBuilderPostsThePreviousOne)
{
    CDiagCapture capture;
    {
        CVornDiag first(DIAG_COMPILE_INFO);
        first << "one";
        // Constructing a second builder on the same thread posts the first one's pending text at
        // once, although "one" was never ended with Endm and its builder is still alive.
        CVornDiag second(DIAG_COMPILE_INFO);
        second << "two";
        ASSERT_EQ(1u, capture.Posted().size());
        EXPECT_EQ("one", capture.Posted()[0].text);
    }
    ASSERT_EQ(2u, capture.Posted().size());   // destruction posts the rest
    EXPECT_EQ("two", capture.Posted()[1].text);
}

TEST(DiagPost, NullTextMarksStreamBad)
{
    CDiagCapture capture;
    const char* null_text = nullptr;
    // A null C string puts the stream into a failed state, so " after" is lost, but the text
    // before the null is still posted.
    ERR_POST("before " << null_text << " after");
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("before ", capture.Posted()[0].text);
    ERR_POST("next message");                 // stream usable again
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("next message", capture.Posted()[1].text);
    {
        // A bad stream still belongs to its own builder
        CVornDiag first(DIAG_COMPILE_INFO);
        // The failed state must not hide that this text is pending: the next builder has to post
        // "first " and then start with a working stream for "second".
        first << "first " << null_text;
        CVornDiag second(DIAG_COMPILE_INFO);
        second << "second";
        ASSERT_EQ(3u, capture.Posted().size());
        EXPECT_EQ("first ", capture.Posted()[2].text);
    }
    ASSERT_EQ(4u, capture.Posted().size());
    EXPECT_EQ("second", capture.Posted()[3].text);
}

TEST(DiagPost, PostOnce)
{
    CDiagCapture capture;
    for (int i = 0;  i < 3;  ++i) {
        // The same place in the code is passed three times, and only the first pass posts, so the
        // captured text carries i = 0.
        ERR_POST_ONCE("once " << i);
    }
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("once 0", capture.Posted()[0].text);
}

TEST(DiagPost, ConsoleMessageBelowPostLevel)
{
    CDiagCapture capture;
    // Info is below the post level, so the handler's ordinary list stays empty and the console
    // flag alone delivers the message.
    CVornDiag(DIAG_COMPILE_INFO, eDiag_Info,
              ePostFlag_Default | ePostFlag_IsConsole).GetRef()
        << "to console" << Endm;
    EXPECT_TRUE(capture.Posted().empty());
    ASSERT_EQ(1u, capture->m_Console.size());
    EXPECT_EQ("to console", capture->m_Console[0].text);

    CVornDiag(DIAG_COMPILE_INFO, eDiag_Error,
              ePostFlag_Default | ePostFlag_IsConsole).GetRef()
        << "both" << Endm;
    // The console list grows from 1 to 2 while the ordinary list gets its first entry: an Error
    // with the console flag goes to both.
    EXPECT_EQ(2u, capture->m_Console.size());
    EXPECT_EQ(1u, capture.Posted().size());
}

TEST(DiagPost, NoHandlerSilences)
{
    // Brings the former handler back at the end, without which later tests would post into
    // nothing.
    CDiagRestorer restorer;
    SetDiagHandler(nullptr, false);
    ERR_POST("nowhere");           // must not crash
    SUCCEED();
}

TEST(DiagPost, ExceptionChainPostsOneRecordEach)
{
    CDiagCapture capture;
    // The outer exception is given the address of this one as its predecessor, and posting walks
    // that link, so the root cause is posted first and the outer one last.
    CCoreException inner(DIAG_COMPILE_INFO, 0, CCoreException::eNullPtr, "inner");
    CInvalidParamException outer(DIAG_COMPILE_INFO, &inner,
                                 CInvalidParamException::eUndefined, "outer");
    ERR_POST(outer);
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("inner", capture.Posted()[0].text);
    EXPECT_EQ("CCoreException::eNullPtr", capture.Posted()[0].err_text);
    EXPECT_EQ("outer", capture.Posted()[1].text);
    EXPECT_EQ("CInvalidParamException::eUndefined", capture.Posted()[1].err_text);
    // With no text in front, an exception fills the record itself: its class and code name become
    // the error text, and its message becomes the record's text.
    EXPECT_EQ("Error: (CInvalidParamException::eUndefined) outer",
              capture.Posted()[1].line);
}

TEST(DiagPost, ExceptionAfterTextAddsMainText)
{
    CDiagCapture capture;
    CCoreException inner(DIAG_COMPILE_INFO, 0, CCoreException::eDll, "root cause");
    CCoreException outer(DIAG_COMPILE_INFO, &inner, CCoreException::eCore, "wrapper");
    ERR_POST("failed: " << outer);
    // Two records for the chain plus one for the text in front, which is posted last together with
    // the outer exception's summary.
    ASSERT_EQ(3u, capture.Posted().size());
    // The outer one is the main text: the inner lost its flag to it
    EXPECT_EQ("failed: (CCoreException::eCore) wrapper", capture.Posted()[2].text);
}

TEST(DiagPost, ExceptionSeverityCappedByBuilder)
{
    CDiagCapture capture;
    CCoreException ex(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "x", eDiag_Warning);
    // The builder's Critical is only an upper limit: the exception keeps its lower severity of
    // Warning, which is then raised to the post level of Error so that it is not lost.
    ERR_POST(Critical << ex);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Error, capture.Posted()[0].severity);   // raised to the level
    CCoreException ex2(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "y", eDiag_Fatal);
    // Here the limit applies: Fatal comes down to Critical. Posted as Fatal, it would end the test
    // process.
    ERR_POST(Critical << ex2);
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(eDiag_Critical, capture.Posted()[1].severity);
}

TEST(DiagPost, StdExceptionWritesItsText)
{
    CDiagCapture capture;
    // A plain standard exception gets no record of its own; its what() text is written in place
    // like any other value.
    ERR_POST("std: " << std::runtime_error("boom"));
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("std: boom", capture.Posted()[0].text);
}

TEST(DiagCompileInfo, ClassAndFunctionFromSignature)
{
    // Return type, template arguments and parameters are stripped and the rest is split at the
    // last "::", so "T* vorn::CBox<T>::Get<int>(int)" gives class vorn::CBox and function Get.
    // Parentheses nested in the parameter list must not be taken for its start. The row ending in
    // const gives neither name.
    struct { const char* sig; const char* cls; const char* func; } cases[] = {
        { "void vorn::CFoo::Bar(int)",              "vorn::CFoo", "Bar" },
        { "int Count(void)",                        "",           "Count" },
        { "void vorn::CFoo::Bar() const",           "",           "" },
        { "T* vorn::CBox<T>::Get<int>(int)",        "vorn::CBox", "Get" },
        { "static std::string& vorn::CFoo::Name(f(x))", "vorn::CFoo", "Name" },
        { "Count()",                                "",           "Count" },
        { "(int)",                                  "",           "" },
        { "",                                       "",           "" },
    };
    for (const auto& c : cases) {
        CDiagCompileInfo info("x.cpp", 1, c.sig, "mod");
        EXPECT_EQ(c.cls, info.GetClass()) << c.sig;
        EXPECT_EQ(c.func, info.GetFunction()) << c.sig;
    }
    CDiagCompileInfo info("x.cpp", 1, "void vorn::CFoo::Bar(int)", 0);
    // The class is set before the signature is used, and asking for the function must not replace
    // it with vorn::CFoo.
    info.SetClass("Explicit");
    EXPECT_EQ("Bar", info.GetFunction());
    EXPECT_EQ("Explicit", info.GetClass());
}

TEST(DiagCompileInfo, Module)
{
    // A module is kept only with a source file extension. A header or a name without extension
    // loses it, and the text "VORN_MODULE" counts as no module, just like null.
    struct { const char* file; const char* module; const char* expected; } cases[] = {
        { "x.cpp",  "objmgr",      "objmgr" },
        { "x.c",    "objmgr",      "objmgr" },
        { "x.C",    "objmgr",      "objmgr" },
        { "x.cxx",  "objmgr",      "objmgr" },
        { "x.hpp",  "objmgr",      "" },
        { "x",      "objmgr",      "" },
        { "x.cpp",  "VORN_MODULE", "" },
        { "x.cpp",  nullptr,       "" },
    };
    for (const auto& c : cases) {
        CDiagCompileInfo info(c.file, 1, "f()", c.module);
        // EXPECT_STREQ tells null from "", so a location without a module must return an empty
        // string that callers can use directly.
        EXPECT_STREQ(c.expected, info.GetModule()) << c.file;
    }
    // A null file is also read back as an empty string, and it takes the module with it.
    CDiagCompileInfo none(nullptr, 1, "f()", "objmgr");
    EXPECT_STREQ("", none.GetFile());
    EXPECT_STREQ("", none.GetModule());
    // The module test belongs to the file given with the module
    CDiagCompileInfo header("x.hpp", 1, "f()", "objmgr");
    header.SetFile("y.cpp");
    EXPECT_STREQ("", header.GetModule());
    CDiagCompileInfo source("x.cpp", 1, "f()", "objmgr");
    source.SetFile("y.hpp");
    EXPECT_STREQ("objmgr", source.GetModule());
    CDiagCompileInfo strings(std::string("a.cpp"), 3, std::string("Run"), std::string("m"));
    EXPECT_STREQ("m", strings.GetModule());
    EXPECT_EQ("Run", strings.GetFunction());     // "()" appended, then parsed
}

TEST(DiagCompileInfo, CopyOwnsStrings)
{
    CDiagCompileInfo* copy = nullptr;
    {
        // Built from temporary strings, so the location must hold its own copies, and the copy
        // made below must not point into this object, which dies at the end of the block.
        CDiagCompileInfo orig(std::string("dir/a.cpp"), 3,
                              std::string("void N::C::F(int)"), std::string("m"));
        copy = new CDiagCompileInfo(orig);
    }
    EXPECT_STREQ("dir/a.cpp", copy->GetFile());
    EXPECT_STREQ("m", copy->GetModule());
    EXPECT_EQ("N::C", copy->GetClass());

    // Assignment both ways between owned and literal locations
    CDiagCompileInfo literal("b.cpp", 7, "int G(void)", "lit");
    // Asking for the function before the assignment below means that the source's names have
    // already been worked out when it is copied.
    EXPECT_EQ("G", literal.GetFunction());
    CDiagCompileInfo target;
    {
        CDiagCompileInfo owned(std::string("c.cpp"), 8,
                               std::string("void N::D::H(int)"), std::string("own"));
        target = owned;
        // Self-assignment through a second name: the strings must not be released before they are
        // read.
        auto& same = target;
        target = same;
    }
    // The source has been destroyed by now, so these reads are valid only if the assignment copied
    // its strings.
    EXPECT_STREQ("c.cpp", target.GetFile());
    EXPECT_STREQ("own", target.GetModule());
    EXPECT_EQ("N::D", target.GetClass());
    EXPECT_EQ("H", target.GetFunction());
    *copy = literal;
    // The copy held its own strings until this assignment. All of its old values must go,
    // including the class N::C, which becomes empty because the new signature has none.
    EXPECT_STREQ("b.cpp", copy->GetFile());
    EXPECT_STREQ("lit", copy->GetModule());
    EXPECT_EQ(7, copy->GetLine());
    EXPECT_EQ("", copy->GetClass());
    EXPECT_EQ("G", copy->GetFunction());
    delete copy;
}

// The location records the line on which DIAG_COMPILE_INFO stands, and the last check counts two
// lines back from its own. Nothing may be inserted between them, not even a comment.
TEST(DiagMacros, ModuleFromDefine)
{
    // This file defines no module: its location carries none
    CDiagCompileInfo info = DIAG_COMPILE_INFO;
    EXPECT_STREQ("", info.GetModule());
    EXPECT_EQ(__LINE__ - 2, info.GetLine());
}

TEST(DiagPost, ThrowingHandlerLosesOnlyItsMessage)
{
    struct CThrowingHandler : CDiagHandler {
        void Post(const SDiagMessage&) override { throw std::runtime_error("sink"); }
    };
    CDiagRestorer restorer;
    // The library owns this handler and deletes it when the capturing one replaces it below.
    SetDiagHandler(new CThrowingHandler, true);
    EXPECT_NO_THROW(ERR_POST("lost"));
    // Here the post happens in the builder's destructor, where an escaping exception would
    // terminate the program.
    EXPECT_NO_THROW({ CVornDiag diag(DIAG_COMPILE_INFO); diag << "in destructor"; });
    // The raw pointer is kept only for reading; it stays valid until the restorer replaces the
    // handler at the end of the test.
    CCaptureHandler* capture = new CCaptureHandler;
    SetDiagHandler(capture, true);
    ERR_POST("kept");
    ASSERT_EQ(1u, capture->m_Posted.size());
    EXPECT_EQ("kept", capture->m_Posted[0].text);
}

TEST(DiagPost, ThreadsHaveTheirOwnBuffersAndNumbers)
{
    CDiagCapture capture;
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<unsigned long long> tids(4);
    for (int i = 0;  i < 4;  ++i) {
        threads.emplace_back([i, &tids] {
            // Needs no matching pop: the prefix belongs to this thread's buffer and does not reach
            // the others.
            PushDiagPostPrefix(("t" + std::to_string(i)).c_str());
            for (int n = 0;  n < 50;  ++n) {
                ERR_POST("thread " << i << " message " << n);
            }
            tids[i] = CDiagContextThreadData::GetThreadData().GetTID();
        });
    }
    // All threads must have finished before the captured list and the thread numbers are read.
    for (auto& t : threads) t.join();
    // Four threads with 50 messages each give 200, so none is lost or merged.
    ASSERT_EQ(200u, capture.Posted().size());
    for (const SCaptured& c : capture.Posted()) {
        // Each line carries its own thread's prefix and text, never mixed
        std::smatch m;
        ASSERT_TRUE(std::regex_match(c.line, m,
            std::regex("Error: \\[t(\\d)\\] thread (\\d) message \\d+"))) << c.line;
        // The digit in the prefix and the digit in the text come from the same thread, so they
        // must agree on every line.
        EXPECT_EQ(m[1], m[2]);
    }
    for (int i = 0;  i < 4;  ++i) {
        // Numbers start above zero and must be distinct in each pair, even if one thread ended
        // before another began.
        EXPECT_NE(0u, tids[i]);
        for (int j = 0;  j < i;  ++j) EXPECT_NE(tids[i], tids[j]);
    }
}

TEST(DiagPost, HandlerReplacedWhilePosting)
{
    // A handler is deleted only when no post is inside it
    CDiagRestorer restorer;
    // Captured by reference in the threads, so they have to be joined before it goes out of scope.
    std::atomic<bool> stop(false);
    std::vector<std::thread> threads;
    for (int i = 0;  i < 3;  ++i) {
        threads.emplace_back([&stop] {
            while ( !stop.load() ) {
                ERR_POST("busy");
            }
        });
    }
    // and posting threads do not keep a switch waiting
    auto start = std::chrono::steady_clock::now();
    // Each switch hands over a new handler while three threads keep posting, so the one replaced
    // may be in use at that moment.
    for (int n = 0;  n < 200;  ++n) {
        SetDiagHandler(new CCaptureHandler, true);
    }
    // Taken before the threads are told to stop, so that it measures switching under load and not
    // the joining.
    auto took = std::chrono::steady_clock::now() - start;
    stop.store(true);
    for (auto& t : threads) t.join();
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(DiagPost, FatalHelpers)
{
    FreshProcessDeathTests();
    // The parentheses are escaped because the last argument is a regular expression, matched
    // against the child's stderr.
    EXPECT_EXIT(CVornDiag::DiagAssert(DIAG_COMPILE_INFO, "x > 0", "positive"),
                ::testing::ExitedWithCode(255), "Assertion failed: \\(x > 0\\) positive");
    EXPECT_EXIT({
        IgnoreDiagDieLevel(true);            // these abort on their own
        CVornDiag::DiagFatal(DIAG_COMPILE_INFO, "fatal helper");
    }, ::testing::ExitedWithCode(255), "fatal helper");
    EXPECT_EXIT({
        IgnoreDiagDieLevel(true);
        CVornDiag(DIAG_COMPILE_INFO).GetRef() << "ended" << EndmFatal;
    }, ::testing::ExitedWithCode(255), "ended");
    // The exit code 3 can only come from the exit below, so it proves that DiagTrouble returned
    // after writing its text.
    EXPECT_EXIT({
        // Trouble aborts only through the die level
        IgnoreDiagDieLevel(true);
        CVornDiag::DiagTrouble(DIAG_COMPILE_INFO, "trouble");
        exit(3);
    }, ::testing::ExitedWithCode(3), "trouble");
}

TEST(DiagPost, ExceptionShownOnConsole)
{
    CDiagCapture capture;
    CCoreException ex(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "loud");
    // The flag travels with the exception, so a plain ERR_POST is enough to send it to the console
    // as well as to the ordinary list.
    ex.SetFlags(CException::fShowOnConsole);
    ERR_POST(ex);
    ASSERT_EQ(1u, capture->m_Console.size());
    EXPECT_EQ("loud", capture->m_Console[0].text);
    EXPECT_EQ(1u, capture.Posted().size());
}
