/*
 * Checks the library's exceptions from construction to reporting: code names, chains of
 * predecessors, stack traces, abort switches, throw macros and reporters. An exception built on an
 * earlier one holds its own copy of it, and reports print that chain oldest first. Posted
 * diagnostics are collected by a CDiagCapture object, whose list the tests read by index. The
 * trace level, the default reporter and the abort variables outlive a single exception, so the
 * tests restore them or set them only inside death-test child processes.
 */
#include <corelib/vornexpt.hpp>
#include <corelib/vornstack.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

using namespace vorn;
using namespace vorn_test;

namespace {

// Derived class with codes of its own. The enum starts at 0 again, so its numbers may coincide
// with those of the base; they are kept apart because GetErrCode() gives a real code only when the
// object is exactly of the class that is asked.
class CTestException : public CCoreException
{
public:
    enum EErrCode : int {
        eFirst,
        eSecond
    };
    const char* GetErrCodeString(void) const override
    {
        switch (GetErrCode()) {
        case eFirst:  return "eFirst";
        case eSecond: return "eSecond";
        // Codes not listed here go to the base class, which answers "eInvalid" for numbers it does
        // not know.
        default:      return CCoreException::GetErrCodeString();
        }
    }
    VORN_EXCEPTION_DEFAULT(CTestException, CCoreException);
};

// Carries a text position, as the string utilities' exception does
class CTestParseException : public CParseTemplException<CCoreException>
{
public:
    enum EErrCode : int {
        eBad
    };
    const char* GetErrCodeString(void) const override
    {
        switch (GetErrCode()) {
        case eBad: return "eBad";
        // Calls CException directly and so passes over the naming in the template between them,
        // which has its own "eErr".
        default:   return CException::GetErrCodeString();
        }
    }
    // size_t is the type of the additional constructor argument, the text position, given as 7 in
    // the test below.
    VORN_EXCEPTION_DEFAULT2(CTestParseException,
                            CParseTemplException<CCoreException>, size_t);
};

typedef CErrnoTemplException<CCoreException> CCoreErrnoException;

} // namespace

TEST(Exception, CodeNames)
{
    CException unknown(DIAG_COMPILE_INFO, 0, CException::eUnknown, "m");
    EXPECT_STREQ("eUnknown", unknown.GetErrCodeString());
    // The casts bring in numbers without a name of their own. They must come out as "eInvalid",
    // both from GetErrCodeString() and in the bracketed part of a report.
    CException five(DIAG_COMPILE_INFO, 0, (CException::EErrCode) 5, "m");
    EXPECT_STREQ("eInvalid", five.GetErrCodeString());
    CCoreException nine(DIAG_COMPILE_INFO, 0, (CCoreException::EErrCode) 9, "m");
    EXPECT_STREQ("eInvalid", nine.GetErrCodeString());
    EXPECT_NE(std::string::npos,
              nine.ReportThis(ePostFlag_ErrorId).find("(CCoreException::eInvalid)"));

    struct { CCoreException::EErrCode code; const char* name; } core[] = {
        { CCoreException::eCore, "eCore" },         { CCoreException::eNullPtr, "eNullPtr" },
        { CCoreException::eDll, "eDll" },           { CCoreException::eDiagFilter, "eDiagFilter" },
        { CCoreException::eInvalidArg, "eInvalidArg" },
    };
    for (const auto& c : core) {
        CCoreException e(DIAG_COMPILE_INFO, 0, c.code, "m");
        EXPECT_STREQ(c.name, e.GetErrCodeString());
        EXPECT_EQ(c.code, e.GetErrCode());
    }
    CInvalidParamException param(DIAG_COMPILE_INFO, 0,
                                 CInvalidParamException::eInvalidCharacter, "m");
    EXPECT_STREQ("eInvalidCharacter", param.GetErrCodeString());
    EXPECT_STREQ("CInvalidParamException", param.GetType());
}

TEST(Exception, ErrCodeIsTypeExact)
{
    CTestException derived(DIAG_COMPILE_INFO, 0, CTestException::eSecond, "m");
    EXPECT_EQ(CTestException::eSecond, derived.GetErrCode());
    // Seen as a CCoreException the same object has no valid code, because its real type is a
    // derived class. A handler for the base class therefore can't tell derived failures apart by
    // GetErrCode(); the virtual GetErrCodeString() still gives "eSecond".
    EXPECT_EQ(CCoreException::eInvalid,
              static_cast<const CCoreException&>(derived).GetErrCode());
    EXPECT_STREQ("eSecond", derived.GetErrCodeString());
    EXPECT_STREQ("CTestException", derived.GetType());

    // Copies keep the code of their own class
    CTestException copy(derived);
    EXPECT_EQ(CTestException::eSecond, copy.GetErrCode());
    // The stored predecessor has to be a copy of the full derived type. A copy of the
    // CCoreException part alone could not answer "eSecond" through the base pointer.
    CCoreException on_top(DIAG_COMPILE_INFO, &derived, CCoreException::eCore, "m");
    EXPECT_STREQ("eSecond", on_top.GetPredecessor()->GetErrCodeString());
}

TEST(Exception, ErrnoTemplate)
{
    // The constructor picks up errno, so the value has to be in place just before it. Zeroing
    // errno afterwards proves that GetErrno() returns the saved number and does not read errno
    // again.
    errno = ENOENT;
    CCoreErrnoException e(DIAG_COMPILE_INFO, 0, CCoreErrnoException::eErrno, "open");
    errno = 0;
    EXPECT_EQ(ENOENT, e.GetErrno());
    EXPECT_EQ(CCoreException::eInvalid,
              static_cast<const CCoreException&>(e).GetErrCode());
    EXPECT_STREQ("eErrno", e.GetErrCodeString());
    // The type name is fixed text, in which TBase is not replaced by the real base class; the Ex
    // variant below uses the name without the suffix.
    EXPECT_STREQ("CErrnoTemplException<TBase>", e.GetType());
    std::string report = e.ReportThis();
    std::string tail = std::string(" (errno = 2: ") + strerror(ENOENT) + ")";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(tail, report.substr(report.size() - tail.size())) << report;

    CCoreErrnoException copy(e);
    EXPECT_EQ(ENOENT, copy.GetErrno());

    typedef CErrnoTemplExceptionEx<CCoreException> CEx;
    errno = EACCES;
    CEx ex(DIAG_COMPILE_INFO, 0, CEx::eErrno, "x");
    EXPECT_EQ(EACCES, ex.GetErrno());
    EXPECT_STREQ("CErrnoTemplException", ex.GetType());
    EXPECT_STREQ("eErrno", ex.GetErrCodeString());
}

TEST(Exception, ParseTemplateKeepsPositionApart)
{
    CTestParseException e(DIAG_COMPILE_INFO, 0, CTestParseException::eBad, "bad digit", 7);
    EXPECT_EQ("bad digit", e.GetMsg());
    EXPECT_EQ(7u, e.GetPos());
    EXPECT_STREQ("eBad", e.GetErrCodeString());
    std::string report = e.ReportThis();
    // 21 is the length of the expected ending: 9 characters for "bad digit", one space and 11 for
    // "(m_Pos = 7)". It has to change together with the text or the position.
    EXPECT_EQ("bad digit (m_Pos = 7)", report.substr(report.size() - 21));

    CParseTemplException<CCoreException> plain(DIAG_COMPILE_INFO, 0,
        CParseTemplException<CCoreException>::eErr, "msg", 3);
    // Used on its own, the template writes the position into the message as "{3} msg". The derived
    // class above keeps its message unchanged and shows the position only in the report.
    EXPECT_EQ("{3} msg", plain.GetMsg());
    EXPECT_STREQ("eErr", plain.GetErrCodeString());
    EXPECT_STREQ("CParseTemplException", plain.GetType());
    CParseTemplException<CCoreException> copy(plain);
    EXPECT_EQ(3u, copy.GetPos());
}

TEST(Exception, ChainReports)
{
    CCoreException a(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "first");
    CCoreException b(DIAG_COMPILE_INFO, &a, CCoreException::eDll, "second");
    CTestException c(DIAG_COMPILE_INFO, &b, CTestException::eFirst, "third");
    std::string all = c.ReportAll();
    // The links run from c back to a, but the report runs the other way, with four spaces before
    // each entry. This comparison ties ReportAll() to ReportThis(); the literal one after it also
    // pins the text down, which is the bare message under the default flags.
    std::string expected = "VORN C++ Exception:\n"
        "    " + a.ReportThis() + "\n"
        "    " + b.ReportThis() + "\n"
        "    " + c.ReportThis() + "\n";
    EXPECT_EQ(expected, all);
    EXPECT_EQ("VORN C++ Exception:\n    first\n    second\n    third\n", all);
    // The predecessors are private copies
    EXPECT_NE(&b, c.GetPredecessor());
    EXPECT_EQ("second", c.GetPredecessor()->GetMsg());
    // Serving as a predecessor takes the main-text mark from the original object too, not just
    // from the copy inside c. In the finished chain the mark is on the newest exception.
    EXPECT_FALSE(b.HasMainText());
    EXPECT_TRUE(c.HasMainText());
}

TEST(Exception, ReportStdUsesTheRecordWriter)
{
    CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eDll, "text");
    std::ostringstream os;
    // The two flags choose the parts of the line: severity gives "Error: ", the error id gives the
    // bracketed class and code, and no file or line is printed.
    e.ReportStd(os, ePostFlag_Severity | ePostFlag_ErrorId);
    EXPECT_EQ("Error: (CCoreException::eDll) text", os.str());
}

TEST(Exception, MessagesAlongTheChain)
{
    CCoreException a(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "a");
    CCoreException b(DIAG_COMPILE_INFO, &a, CCoreException::eCore, "");
    // An empty message is filled from the predecessor, so b answers "a". Adding an empty string
    // keeps that, and adding "x" extends the inherited text to "ax". Without a predecessor the
    // message stays empty, as the last check shows.
    EXPECT_EQ("a", b.GetMsg());
    b.AddToMessage("");
    EXPECT_EQ("a", b.GetMsg());
    b.AddToMessage("x");
    EXPECT_EQ("ax", b.GetMsg());
    CCoreException empty(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "");
    EXPECT_EQ("", empty.GetMsg());
}

TEST(Exception, AddBacklogAndPrevious)
{
    CTestException e(DIAG_COMPILE_INFO, 0, CTestException::eSecond, "original");
    // AddBacklog() moves the present state down into a new predecessor and reuses the object for
    // the new entry. Message and severity are replaced and the code stays, while the main-text
    // mark goes down with "original".
    e.AddBacklog(DIAG_COMPILE_INFO, "CSafeStatic::Init: Register() failed", eDiag_Warning);
    EXPECT_EQ("CSafeStatic::Init: Register() failed", e.GetMsg());
    EXPECT_EQ(eDiag_Warning, e.GetSeverity());
    EXPECT_EQ(CTestException::eSecond, e.GetErrCode());      // code stays
    EXPECT_FALSE(e.HasMainText());
    ASSERT_NE(nullptr, e.GetPredecessor());
    EXPECT_EQ("original", e.GetPredecessor()->GetMsg());
    EXPECT_TRUE(e.GetPredecessor()->HasMainText());

    CCoreException older(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "older");
    e.AddPrevious(&older);
    EXPECT_FALSE(older.HasMainText());
    // AddPrevious() attaches at the far end of the chain, behind "original", so the added
    // exception is found by walking to the last predecessor and not at the first step.
    const CException* oldest = &e;
    while (oldest->GetPredecessor()) oldest = oldest->GetPredecessor();
    EXPECT_EQ("older", oldest->GetMsg());
}

// A failure passing many frames gets one backlog entry per frame, newest
// first; a copy owns a chain of its own.
TEST(Exception, BacklogChainsKeepEveryLevel)
{
    CTestException e(DIAG_COMPILE_INFO, 0, CTestException::eSecond, "level 0");
    for (int i = 1; i <= 5000; ++i)
        e.AddBacklog(DIAG_COMPILE_INFO, "level " + std::to_string(i), eDiag_Error);
    CTestException copy(e);
    // Added to e after the copy was made; if the two shared their chain or its head, the walk over
    // copy below would meet this text.
    e.AddBacklog(DIAG_COMPILE_INFO, "after the copy", eDiag_Error);
    int level = 5000;
    // Starts at the copy itself, not at its predecessor. If the copy had lost its chain, x would
    // be null from the start, level would stay at 5000 and the check after the loop would fail.
    for (const CException* x = copy.GetPredecessor() ? &copy : nullptr; x;
         x = x->GetPredecessor(), --level) {
        ASSERT_EQ("level " + std::to_string(level), x->GetMsg());
    }
    // The walk visits 5001 entries, from "level 5000" down to "level 0", and level is lowered once
    // more as x becomes null, which gives -1.
    EXPECT_EQ(-1, level);
    EXPECT_EQ("after the copy", e.GetMsg());
    EXPECT_EQ("level 5000", e.GetPredecessor()->GetMsg());
}

TEST(Exception, WhatAndStackTrace)
{
    CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "plain");
    EXPECT_EQ(nullptr, e.GetStackTrace());
    EXPECT_EQ(e.ReportAll(ePostFlag_Trace), std::string(e.what()));
    // Critical reaches the default trace level, so from here on the exception has to offer a
    // trace, which it did not at its initial severity.
    e.SetSeverity(eDiag_Critical);
    ASSERT_NE(nullptr, e.GetStackTrace());
    // Asked a second time because the severity has changed: the text must now contain the trace,
    // so what() may not return what it built for the first call.
    std::string what = e.what();
    EXPECT_NE(std::string::npos, what.find("     Stack trace:\n      "));
    // The copy carries its own trace
    CCoreException copy(e);
    EXPECT_NE(nullptr, copy.GetStackTrace());
    // Below the current level the trace is held but not handed out
    e.SetSeverity(eDiag_Error);
    EXPECT_EQ(nullptr, e.GetStackTrace());
}

TEST(Exception, StackTraceLevel)
{
    EDiagSev saved = CException::GetStackTraceLevel();
    // The level is lowered only while e is constructed and then put back. Further down it is
    // lowered again, and the trace becomes available because the severity of e is then high
    // enough.
    CException::SetStackTraceLevel(eDiag_Warning);
    CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "traced");
    CException::SetStackTraceLevel(saved);
    // Compares with critical and not with saved, so this also pins the default and fails if an
    // earlier test leaves another level behind.
    EXPECT_EQ(eDiag_Critical, CException::GetStackTraceLevel());
    CException::SetStackTraceLevel(eDiag_Warning);
    EXPECT_NE(nullptr, e.GetStackTrace());
    CException::SetStackTraceLevel(saved);

    // The variable is looked up when the level is asked for and wins over the value set in code,
    // which is critical at this point. A word that names no severity makes the getter throw.
    setenv("EXCEPTION_STACK_TRACE_LEVEL", "warning", 1);
    EXPECT_EQ(eDiag_Warning, CException::GetStackTraceLevel());
    setenv("EXCEPTION_STACK_TRACE_LEVEL", "loud", 1);
    EXPECT_THROW(CException::GetStackTraceLevel(), CException);
    // Has to go before the final check, because GetStackTraceLevel() would throw again while the
    // variable holds "loud".
    unsetenv("EXCEPTION_STACK_TRACE_LEVEL");
    CException::SetStackTraceLevel(saved);
    EXPECT_EQ(saved, CException::GetStackTraceLevel());
}

TEST(Exception, AbortIfCritical)
{
    FreshProcessDeathTests();
    // The statement runs in a child process, so the variable does not reach the other tests. A
    // fatal severity passed to the constructor is enough to abort.
    EXPECT_DEATH({
        setenv("EXCEPTION_ABORT_IF_CRITICAL", "true", 1);
        CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "f", eDiag_Fatal);
    }, "");
    // An error is below the limit, and "survived" on stderr proves that the constructor returned.
    // Raising the severity to critical must then abort; reaching exit(0) would fail the test, as
    // SIGABRT is expected.
    EXPECT_EXIT({
        setenv("EXCEPTION_ABORT_IF_CRITICAL", "1", 1);
        CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "e", eDiag_Error);
        fputs("survived", stderr);
        e.SetSeverity(eDiag_Critical);
        exit(0);
    }, ::testing::KilledBySignal(SIGABRT), "survived");
}

TEST(Exception, AbortOnThrow)
{
    FreshProcessDeathTests();
    // A variable that is set but empty counts as switched off, so the child gets to exit(0).
    EXPECT_EXIT({
        setenv("ABORT_ON_THROW", "", 1);
        CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "e");
        exit(0);
    }, ::testing::ExitedWithCode(0), "");
    EXPECT_DEATH({
        setenv("ABORT_ON_THROW", "yes", 1);
        CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "e");
    }, "");
    // An exception built on a predecessor does not trigger the abort. prev has none, so it must be
    // constructed before the variable is set, or the child would die there.
    EXPECT_EXIT({
        CCoreException prev(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "prev");
        setenv("ABORT_ON_THROW", "yes", 1);
        CCoreException on_top(DIAG_COMPILE_INFO, &prev, CCoreException::eCore, "e");
        exit(0);
    }, ::testing::ExitedWithCode(0), "");
    // The switch set in code outranks the variable, which still says "yes".
    EXPECT_EXIT({
        setenv("ABORT_ON_THROW", "yes", 1);
        SetThrowTraceAbort(false);
        CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "e");
        exit(0);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(Exception, ThrowAsBaseWarnsAndSlices)
{
    CDiagCapture capture(eDiag_Warning);
    CTestException derived(DIAG_COMPILE_INFO, 0, CTestException::eFirst, "d");
    try {
        // The qualified call runs the base version of Throw(), which throws a copy of the
        // CCoreException part only. The derived handler comes first, so an object that kept its
        // full type would end in its FAIL().
        derived.CCoreException::Throw();
        FAIL() << "nothing thrown";
    }
    catch (const CTestException&) {
        FAIL() << "thrown as the derived class";
    }
    catch (const CCoreException& e) {
        EXPECT_EQ(typeid(CCoreException), typeid(e));
        EXPECT_EQ("d", e.GetMsg());
    }
    ASSERT_EQ(1u, capture.Posted().size());
    const SCaptured& warning = capture.Posted()[0];
    EXPECT_EQ(eDiag_Warning, warning.severity);
    EXPECT_EQ(107, warning.err_code);
    EXPECT_EQ(14, warning.err_subcode);
    EXPECT_EQ(0u, warning.text.find("CException::Throw(): throwing object of type "));
    EXPECT_NE(std::string::npos, warning.text.find(" [CCoreException]"));

    try {
        derived.Throw();                        // own class: no warning
    }
    catch (const CTestException& e) {
        EXPECT_EQ(CTestException::eFirst, e.GetErrCode());
    }
    // Still one post, the warning from the first throw, so throwing through the object's own class
    // added none.
    EXPECT_EQ(1u, capture.Posted().size());
}

TEST(Exception, ThrowMacros)
{
    try {
        VORN_THROW_FMT(CTestException, eSecond, "value " << 42 << '!');
    }
    catch (const CTestException& e) {
        EXPECT_EQ("value 42!", e.GetMsg());
        // __LINE__ is taken four lines below the throwing macro, so adding or removing a line
        // between the two breaks this check.
        EXPECT_EQ(__LINE__ - 4, e.GetLine());
        // TestBody is the method into which GoogleTest puts the body of a TEST.
        EXPECT_EQ("TestBody", e.GetFunction());
        try {
            VORN_RETHROW(e, CCoreException, eCore, "outer");
        }
        catch (const CCoreException& outer) {
            ASSERT_NE(nullptr, outer.GetPredecessor());
            EXPECT_EQ("value 42!", outer.GetPredecessor()->GetMsg());
            EXPECT_EQ(CCoreException::eCore, outer.GetErrCode());
        }
    }
    EXPECT_THROW(CVornDiag::DiagValidate(DIAG_COMPILE_INFO, "x > 0", "invalid"),
                 CCoreException);
    try {
        g_ThrowOnNull();
    }
    catch (const CCoreException& e) {
        EXPECT_EQ(CCoreException::eNullPtr, e.GetErrCode());
        EXPECT_EQ("Attempt to access NULL CNullable value.", e.GetMsg());
    }
    EXPECT_STREQ(strerror(EINVAL), Vorn_strerror(EINVAL));
}

TEST(Exception, ExceptionArgs)
{
    // The named arguments take the place of the plain code argument and also carry severity,
    // module and flags, all of which the exception must take over.
    CException e(DIAG_COMPILE_INFO, 0,
                 CExceptionArgs<CException::EErrCode>()
                     .ErrCode(CException::eUnknown).Severity(eDiag_Warning)
                     .Module("argmod").Flags(CException::fShowOnConsole),
                 "with args");
    EXPECT_EQ("argmod", e.GetModule());
    EXPECT_EQ(eDiag_Warning, e.GetSeverity());
    EXPECT_EQ(CException::fShowOnConsole, e.GetFlags());
    EXPECT_STREQ("eUnknown", e.GetErrCodeString());
}

/////////////////////////////////////////////////////////////////////////////
// Reporting

namespace {
// Counts its calls and keeps the last title and message. Report() is const in the base class, so
// the fields have to be mutable.
class CCountingReporter : public CExceptionReporter
{
public:
    void Report(const char*, int, const std::string& title, const CException& ex,
                TDiagPostFlags) const override
    {
        ++m_Calls;
        m_Last = title + "|" + ex.GetMsg();
    }
    mutable int m_Calls = 0;
    mutable std::string m_Last;
};
}

TEST(ExceptionReport, DefaultReportingPostsTheChain)
{
    CDiagCapture capture;
    CCoreException inner(DIAG_COMPILE_INFO, 0, CCoreException::eDll, "inner");
    CCoreException outer(DIAG_COMPILE_INFO, &inner, CCoreException::eCore, "outer");
    // Gives three posts: the chain, oldest first, and then a summary made of the title, the
    // bracketed code and the newest message. The summary carries 7 and 8 as code and subcode.
    CExceptionReporter::ReportDefaultEx(7, 8, DIAG_COMPILE_INFO, "While testing", outer);
    ASSERT_EQ(3u, capture.Posted().size());
    EXPECT_EQ("inner", capture.Posted()[0].text);
    EXPECT_EQ("outer", capture.Posted()[1].text);
    EXPECT_EQ("While testing (CCoreException::eCore) outer", capture.Posted()[2].text);
    EXPECT_EQ(7, capture.Posted()[2].err_code);
    EXPECT_EQ(8, capture.Posted()[2].err_subcode);

    // A standard exception has no chain, so it adds two posts, its text and the summary, and the
    // total goes from 3 to 5. The name in brackets is "exception::" with nothing after the colons.
    CExceptionReporter::ReportDefault(DIAG_COMPILE_INFO, "std", std::runtime_error("x"));
    ASSERT_EQ(5u, capture.Posted().size());
    EXPECT_EQ("exception::", capture.Posted()[3].err_text);
    EXPECT_EQ("x", capture.Posted()[3].text);
    EXPECT_EQ("std (exception::) x", capture.Posted()[4].text);
}

TEST(ExceptionReport, DisabledAndInstalledReporters)
{
    CDiagCapture capture;
    CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "m");
    CCountingReporter reporter;

    bool was = CExceptionReporter::EnableDefault(false);
    EXPECT_TRUE(was);
    CExceptionReporter::ReportDefault(DIAG_COMPILE_INFO, "t", e);
    EXPECT_TRUE(capture.Posted().empty());
    // A reporter passed in directly is called even while default reporting is off; the default one
    // then stays silent.
    e.Report(DIAG_COMPILE_INFO, "t", &reporter);
    EXPECT_EQ(1, reporter.m_Calls);
    EXPECT_TRUE(capture.Posted().empty());
    CExceptionReporter::EnableDefault(true);

    e.Report(DIAG_COMPILE_INFO, "title", &reporter);   // reporter, then default
    EXPECT_EQ(2, reporter.m_Calls);
    EXPECT_EQ(2u, capture.Posted().size());    // the chain and the title

    // With no reporter passed, the installed one is called in place of the standard posting, so
    // the number of posts stays at 2. It is removed right after the call because reporter is a
    // local object.
    CExceptionReporter::SetDefault(&reporter);
    e.Report(DIAG_COMPILE_INFO, "title", nullptr);
    CExceptionReporter::SetDefault(nullptr);
    EXPECT_EQ(3, reporter.m_Calls);
    EXPECT_EQ("title|m", reporter.m_Last);
    EXPECT_EQ(2u, capture.Posted().size());
}

TEST(ExceptionReport, StreamReporter)
{
    CCoreException older(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "older");
    CCoreException newer(DIAG_COMPILE_INFO, &older, CCoreException::eDll, "newer");
    std::ostringstream os;
    CExceptionReporterStream reporter(os);
    reporter.Report("f.cpp", 3, "The title", newer, 0);
    EXPECT_EQ("The title\nVORN C++ Exception:\n    older\n    newer\n", os.str());
}

TEST(ExceptionReport, BackgroundReportingDoesNotRecurse)
{
    CDiagCapture capture;
    CCoreException e(DIAG_COMPILE_INFO, 0, CCoreException::eCore, "bg");
    // While this is on, ReportAll() also posts the exception. If that posting started background
    // reporting again, it would never end; exactly two posts, the entry and its summary, show a
    // single pass. The switch is not tied to e, so it is turned off before the checks.
    CException::EnableBackgroundReporting(true);
    std::string all = e.ReportAll();
    CException::EnableBackgroundReporting(false);
    EXPECT_EQ("VORN C++ Exception:\n    bg\n", all);
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("(background reporting) (CCoreException::eCore) bg",
              capture.Posted()[1].text);
}

TEST(ExceptionReport, DebugPrint)
{
    CDiagCapture capture;
    SetDiagTrace(eDiagTrace_Disable);
    // Dropped because tracing is disabled. Once it is enabled, the two-text form joins its
    // arguments as "a: b" and the other posts its text alone.
    DoDbgPrint(DIAG_COMPILE_INFO, "a", "b");
    EXPECT_TRUE(capture.Posted().empty());
    SetDiagTrace(eDiagTrace_Enable);
    DoDbgPrint(DIAG_COMPILE_INFO, "a", "b");
    DoDbgPrint(DIAG_COMPILE_INFO, std::string("s"));
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("a: b", capture.Posted()[0].text);
    EXPECT_EQ(eDiag_Trace, capture.Posted()[0].severity);
    EXPECT_EQ("s", capture.Posted()[1].text);
}
