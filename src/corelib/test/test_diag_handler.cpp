/*
 * Checks where finished records go: to a stream, to a callback, or through a tee that passes them
 * on and copies some to std::cerr. Some tests call Post or PostToConsole on a local handler,
 * others install one and send text through ERR_POST. Installed handlers are process-wide, so those
 * tests use a CDiagRestorer or a child process. Much of the rest concerns ownership, that is, who
 * deletes a wrapped or replaced handler and when.
 */
#include <corelib/vorndiag.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace vorn;
using namespace vorn_test;

namespace {

SDiagMessage s_Message(EDiagSev sev, const char* text, TDiagPostFlags flags = 0)
{
    return SDiagMessage(sev, text, strlen(text), nullptr, 0,
                        flags | ePostFlag_Severity);
}

struct SCallbackLog {
    std::vector<std::string> texts;
    bool cleaned = false;
};
// The callback receives nothing but the record, so it finds its log through this pointer, which
// must be set before anything is posted. The cleanup gets its log as an argument.
SCallbackLog* s_CallbackLog = nullptr;

void s_Callback(const SDiagMessage& mess)
{
    s_CallbackLog->texts.emplace_back(mess.m_Text, mess.m_TextLength);
}
void s_Cleanup(void* data)
{
    static_cast<SCallbackLog*>(data)->cleaned = true;
}

} // namespace

TEST(DiagHandler, StreamHandlerWritesComposedLines)
{
    std::ostringstream os;
    // An empty name is replaced by "STREAM".
    CStreamDiagHandler handler(&os, true, "");
    EXPECT_EQ("STREAM", handler.GetLogName());
    EXPECT_EQ(&os, handler.GetStream());
    handler.Post(s_Message(eDiag_Error, "one"));
    os.setstate(std::ios::failbit);        // a failed write does not silence it
    handler.Post(s_Message(eDiag_Warning, "two"));
    EXPECT_EQ("Error: one\nWarning: two\n", os.str());

    CStreamDiagHandler null_stream(nullptr, true, "NONE");
    // Posting without a stream must do nothing; the given name is still kept.
    null_stream.Post(s_Message(eDiag_Error, "ignored"));
    EXPECT_EQ("NONE", null_stream.GetLogName());
}

TEST(DiagHandler, LogNameIsCut)
{
    // An overlong name is shortened to 2047 characters, not refused.
    CStreamDiagHandler handler(nullptr, false, std::string(3000, 'n'));
    EXPECT_EQ(std::string(2047, 'n'), handler.GetLogName());
}

TEST(DiagHandler, RootLogNameShowsType)
{
    // This handler sets no name, so the root class supplies one. The part inside the parentheses
    // is not checked.
    CCompatDiagHandler handler(nullptr, nullptr, nullptr);
    std::string name = handler.GetLogName();
    EXPECT_EQ(0u, name.find("UNKNOWN(")) << name;
    EXPECT_EQ(')', name.back());
}

TEST(DiagHandler, CompatHandlersCallBackAndCleanUp)
{
    // Declared outside the block because the cleanup writes to it when the restorer replaces the
    // handler at the block's end.
    SCallbackLog log;
    s_CallbackLog = &log;
    {
        CDiagRestorer restorer;
        SetDiagHandler(s_Callback, &log, s_Cleanup);
        ERR_POST("through callback");
    }
    // The callback sees the bare text, while the stream below gets the composed line with its
    // severity.
    EXPECT_EQ(std::vector<std::string>{"through callback"}, log.texts);
    EXPECT_TRUE(log.cleaned);                  // the owned handler was replaced

    SCallbackLog stream_log;
    std::ostringstream os;
    {
        CDiagRestorer restorer;
        SetDiagStream(&os, true, s_Cleanup, &stream_log);
        EXPECT_TRUE(IsDiagStream(&os));
        EXPECT_EQ("STREAM", GetDiagHandler()->GetLogName());
        ERR_POST("to stream");
    }
    EXPECT_TRUE(stream_log.cleaned);
    EXPECT_EQ("Error: to stream\n", os.str());
}

TEST(DiagHandler, GetDiagHandlerTakesOwnership)
{
    CDiagRestorer restorer;
    bool destroyed = false;
    CCaptureHandler* handler = new CCaptureHandler;
    handler->m_Destroyed = &destroyed;
    SetDiagHandler(handler, true);
    EXPECT_TRUE(IsSetDiagHandler());
    bool owned = false;
    // Passing true hands the handler over to the caller, and the flag reports that there was
    // ownership to hand over. From here on the test has to delete it.
    EXPECT_EQ(handler, GetDiagHandler(true, &owned));
    EXPECT_TRUE(owned);
    SetDiagHandler(nullptr, false);            // no longer ours to delete
    EXPECT_FALSE(destroyed);
    delete handler;
}

TEST(DiagHandler, TeeCopiesErrorsOnly)
{
    // The tee owns this handler, so the pointer is valid only as long as the tee lives.
    CCaptureHandler* inner = new CCaptureHandler("INNER");
    CTeeDiagHandler tee(inner, true);
    EXPECT_EQ("INNER", tee.GetLogName());
    CCerrCapture cerr_capture;
    tee.Post(s_Message(eDiag_Warning, "warning"));
    tee.Post(s_Message(eDiag_Info, "info"));
    tee.Post(s_Message(eDiag_Trace, "trace"));
    tee.Post(s_Message(eDiag_Error, "applog", ePostFlag_ApplicationLog));
    tee.Post(s_Message(eDiag_Error, "error"));
    tee.Post(s_Message(eDiag_Fatal, "fatal"));
    SDiagMessage teed = s_Message(eDiag_Critical, "teed");
    // The mark holds back the copy even for a critical record.
    teed.m_SkipTee = true;
    tee.Post(teed);
    EXPECT_EQ("Error: error\nFatal: fatal\n", cerr_capture.Str());
    EXPECT_EQ(7u, inner->m_Posted.size());     // the wrapped one gets everything
}

TEST(DiagHandler, TeeMinSeverityFromEnvironment)
{
    // The threshold is read when the tee is constructed, so the variable can be removed before the
    // first Post.
    setenv("DIAG_TEE_MIN_SEVERITY", "warning", 1);
    CTeeDiagHandler tee(nullptr, false);
    unsetenv("DIAG_TEE_MIN_SEVERITY");
    CCerrCapture cerr_capture;
    tee.Post(s_Message(eDiag_Warning, "w"));
    tee.Post(s_Message(eDiag_Info, "i"));
    EXPECT_EQ("Warning: w\n", cerr_capture.Str());
    EXPECT_EQ("STDERR-TEE", tee.GetLogName());
}

TEST(DiagHandler, TeeOverStderrWritesOnce)
{
    // The wrapped handler already writes to std::cerr, so keeping it would print each copied line
    // twice.
    CTeeDiagHandler tee(new CStreamDiagHandler(&std::cerr, true, "STDERR"), true);
    EXPECT_EQ("STDERR-TEE", tee.GetLogName());  // the stream handler was dropped
    CCerrCapture cerr_capture;
    SDiagMessage mess = s_Message(eDiag_Error, "once");
    mess.SetFormat(SDiagMessage::eFormat_New);  // the copy is still old format
    tee.Post(mess);
    EXPECT_EQ("Error: once\n", cerr_capture.Str());
}

TEST(DiagHandler, TeeTakesOverInnerTee)
{
    bool destroyed = false;
    CCaptureHandler* inner = new CCaptureHandler("INNER");
    inner->m_Destroyed = &destroyed;
    CTeeDiagHandler* first = new CTeeDiagHandler(inner, true);
    {
        // The new tee takes the inner handler over and deletes the first tee, so first must not be
        // used after this line. The inner handler then lives until second is destroyed.
        CTeeDiagHandler second(first, true);
        EXPECT_EQ(inner, second.GetOriginalHandler());
        EXPECT_FALSE(destroyed);               // the first tee was deleted alone
    }
    EXPECT_TRUE(destroyed);
}

TEST(DiagHandler, ConsoleCopy)
{
    CDiagRestorer restorer;
    // The name "STDERR" tells PostToConsole that normal output already reaches the console. An
    // error is therefore skipped, while an info record, too low to be posted normally, is written.
    CStreamDiagHandler stderr_handler(nullptr, true, "STDERR");
    CCerrCapture cerr_capture;
    stderr_handler.PostToConsole(s_Message(eDiag_Error, "visible"));
    EXPECT_EQ("", cerr_capture.Str());         // its own output has it already
    stderr_handler.PostToConsole(s_Message(eDiag_Info, "below"));
    EXPECT_EQ("Info: below\n", cerr_capture.Str());

    CStreamDiagHandler other(nullptr, true, "STREAM");
    other.PostToConsole(s_Message(eDiag_Error, "copied"));
    EXPECT_EQ("Info: below\nError: copied\n", cerr_capture.Str());

    // The same record goes through both calls, yet only one more line may appear.
    CTeeDiagHandler tee(nullptr, false);
    SDiagMessage mess = s_Message(eDiag_Error, "console and tee");
    tee.PostToConsole(mess);
    tee.Post(mess);                            // not copied a second time
    EXPECT_EQ("Info: below\nError: copied\nError: console and tee\n",
              cerr_capture.Str());
}

TEST(DiagHandler, TeeToStderrWrapsInstalledHandlers)
{
    FreshProcessDeathTests();
    // The child keeps the variable and the installed handler away from other tests. dynamic_cast
    // gives null if nothing was wrapped, and the exit expression tests for that first.
    EXPECT_EXIT({
        setenv("DIAG_TEE_TO_STDERR", "1", 1);
        CCaptureHandler* capture = new CCaptureHandler("INNER");
        SetDiagHandler(capture, true);
        CTeeDiagHandler* tee = dynamic_cast<CTeeDiagHandler*>(GetDiagHandler());
        exit(tee  &&  tee->GetOriginalHandler() == capture ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}
