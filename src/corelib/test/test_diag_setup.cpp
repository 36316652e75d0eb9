// The diagnostics set-up: destinations, early messages, the standard log
// location.

#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include "../vorndiag_data.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vorn;
using namespace vorn_test;

namespace {

class DiagSetup : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        char tmpl[] = "/tmp/vorn_setup_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_Dir = tmpl;
    }
    void TearDown(void) override
    {
        std::string cmd = "rm -rf '" + m_Dir + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in((m_Dir + "/" + name).c_str());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream((m_Dir + "/" + name).c_str()) << text;
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t pos = text.find(part); pos != std::string::npos;
             pos = text.find(part, pos + 1)) {
            ++n;
        }
        return n;
    }

    std::string m_Dir;
};

} // namespace

TEST_F(DiagSetup, DefaultLogLocationFromToolkitRc)
{
    unsetenv("SERVER_PORT");
    const std::string rc = m_Dir + "/toolkitrc";
    Write("toolkitrc", "[Web_dir_to_port]\nhtdocs = 9000\n");
    EXPECT_EQ("/log/9000", x_GetDefaultLogLocation("/home/www/htdocs/bin/app", rc));
    EXPECT_EQ("", x_GetDefaultLogLocation("/usr/bin/app", rc));

    // A matching directory prefix wins wherever it is listed
    Write("toolkitrc", "[Web_dir_to_port]\nhtdocs = 9000\n/home/www = 9001\n");
    EXPECT_EQ("/log/9001", x_GetDefaultLogLocation("/home/www/htdocs/bin/app", rc));
    Write("toolkitrc", "[Web_dir_to_port]\n/home/www = 9001\nhtdocs = 9000\n");
    EXPECT_EQ("/log/9001", x_GetDefaultLogLocation("/home/www/htdocs/bin/app", rc));

    // Of two directory names the one found first in the path wins
    Write("toolkitrc", "[Web_dir_to_port]\ncgi = 7000\nwww = 7001\n");
    EXPECT_EQ("/log/7001", x_GetDefaultLogLocation("/srv/www/cgi/app", rc));

    // Without a match, or without the file, the server port decides
    setenv("SERVER_PORT", "8080", 1);
    EXPECT_EQ("/log/8080", x_GetDefaultLogLocation("/usr/bin/app", rc));
    EXPECT_EQ("/log/8080", x_GetDefaultLogLocation("/usr/bin/app", m_Dir + "/none"));
    unsetenv("SERVER_PORT");
    Write("toolkitrc", "not a registry\n");
    EXPECT_EQ("", x_GetDefaultLogLocation("/usr/bin/app", rc));
}

TEST_F(DiagSetup, Destinations)
{
    CDiagRestorer restorer;
    struct {
        EAppDiagStream ds;
        const char*    name;
    } kCases[] = {
        { eAppDiag_Stdout, "STDOUT" },
        { eAppDiag_Stderr, "STDERR" },
        { eAppDiag_None,   "NONE"   },
        { eAppDiag_Memory, "MEMORY" },
        { eAppDiag_Default, "STDERR" },   // no application, no /log
    };
    for (const auto& c : kCases) {
        CDiagContext::SetupDiag(c.ds, 0, eCollect_Discard, 0);
        EXPECT_EQ(c.name, GetLogFile()) << c.ds;
        EXPECT_FALSE(CDiagContext::IsUsingRootLog());
    }

    // The program's own handler stays with eAppDiag_User
    CCaptureHandler* own = new CCaptureHandler("OWN");
    SetDiagHandler(own, true);
    CDiagContext::SetupDiag(eAppDiag_User, 0, eCollect_Discard,
                            (m_Dir + "/ignored.log").c_str());
    EXPECT_EQ(own, GetDiagHandler());

    SetDiagPostLevel(eDiag_Warning);
    CDiagContext::SetupDiag(EAppDiagStream(42), 0, eCollect_Discard, 0);
    EXPECT_EQ(own, GetDiagHandler());
    const SCaptured* p = FindPost(own->m_Posted, "Unknown EAppDiagStream value");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(eDiag_Warning, p->severity);
    EXPECT_EQ(107, p->err_code);
    EXPECT_EQ(5, p->err_subcode);
}

TEST_F(DiagSetup, CommandLineAndConfiguredFiles)
{
    CDiagRestorer restorer;
    const std::string cmd = m_Dir + "/cmd.log", conf = m_Dir + "/conf.log";
    CVornRegistry* none = 0;

    // By default the command line wins; the configured file is next
    CDiagContext::SetupDiag(eAppDiag_Stderr, none, eCollect_Discard, cmd.c_str());
    EXPECT_EQ(cmd, GetLogFile());
    // SetupDiag takes the application's registry type; read through it
    CVornRegistry app_reg;
    app_reg.Set("LOG", "File", conf);
    CDiagContext::SetupDiag(eAppDiag_Stderr, &app_reg, eCollect_Discard, 0);
    EXPECT_EQ(conf, GetLogFile());
    CDiagContext::SetupDiag(eAppDiag_Stderr, &app_reg, eCollect_Discard, cmd.c_str());
    EXPECT_EQ(cmd, GetLogFile());

    app_reg.Set("LOG", "IgnoreEnvArg", "false");
    CDiagContext::SetupDiag(eAppDiag_Stderr, &app_reg, eCollect_Discard, cmd.c_str());
    EXPECT_EQ(conf, GetLogFile());

    // A file that cannot be opened falls through to the destination
    CDiagContext::SetupDiag(eAppDiag_Stdout, none, eCollect_Discard,
                            (m_Dir + "/no/such/dir/x.log").c_str());
    EXPECT_EQ("STDOUT", GetLogFile());
}

TEST_F(DiagSetup, EarlyMessagesReachTheChosenLogOnce)
{
    CDiagRestorer restorer;
    CDiagContext& ctx = GetDiagContext();
    const std::string log = m_Dir + "/early.log";
    SetDiagPostLevel(eDiag_Info);

    // Standard error already current: nothing is written again
    CDiagContext::SetupDiag(eAppDiag_Stderr, 0, eCollect_Discard, 0);
    ctx.InitMessages(size_t(-1));
    {
        CCerrCapture cerr_capture;
        ERR_POST("early one");
        CDiagContext::SetupDiag(eAppDiag_Stderr, 0, eCollect_Flush, 0);
        EXPECT_EQ(1u, Count(cerr_capture.Str(), "early one"));
    }
    CCaptureHandler probe;
    ctx.FlushMessages(probe);
    EXPECT_TRUE(probe.m_Posted.empty());    // discarded

    // A new file gets them; reopening it without truncation does not
    ctx.InitMessages(size_t(-1));
    {
        CCerrCapture cerr_capture;
        ERR_POST("early two");
    }
    CDiagContext::SetupDiag(eAppDiag_Stderr, 0, eCollect_Keep, log.c_str());
    EXPECT_EQ(1u, Count(Read("early.log"), "early two")) << Read("early.log");
    CDiagContext::SetupDiag(eAppDiag_Stderr, 0, eCollect_Flush, log.c_str());
    EXPECT_EQ(1u, Count(Read("early.log"), "early two")) << Read("early.log");

    // Memory keeps everything and writes nothing
    CDiagContext::SetupDiag(eAppDiag_Memory, 0, eCollect_Discard, 0);
    ERR_POST("kept in memory");
    CCaptureHandler later;
    ctx.FlushMessages(later);
    ASSERT_NE(nullptr, FindPost(later.m_Posted, "kept in memory"));
    ctx.DiscardMessages();
}

TEST_F(DiagSetup, OtherDestinationsLiftTheRateLimits)
{
    CDiagRestorer restorer;
    CDiagContext& ctx = GetDiagContext();
    unsigned int before = ctx.GetLogRate_Limit(CDiagContext::eLogRate_Error);
    ctx.SetLogRate_Limit(CDiagContext::eLogRate_Error, 3);
    CDiagContext::SetupDiag(eAppDiag_Stderr, 0, eCollect_Discard, 0);
    EXPECT_EQ(0xFFFFFFFFu, ctx.GetLogRate_Limit(CDiagContext::eLogRate_Error));
    EXPECT_EQ(0xFFFFFFFFu, ctx.GetLogRate_Limit(CDiagContext::eLogRate_Tallog));
    ctx.SetLogRate_Limit(CDiagContext::eLogRate_Error, before);
}

TEST(DiagSetupMisc, DoubleHandlerIsRefused)
{
    CDiagCapture capture;
    CDiagHandler* before = GetDiagHandler();
    SetDoubleDiagHandler();
    EXPECT_EQ(before, GetDiagHandler());
    capture.ExpectOne(eDiag_Error, 107, 10, "SetDoubleDiagHandler() is not implemented");
}

TEST(DiagSetupMisc, StreamOfTheCurrentHandler)
{
    CDiagRestorer restorer;
    SetDiagStream(&std::cout, true, 0, 0, "");
    EXPECT_EQ(&std::cout, GetDiagStream());
    SetDiagHandler(new CCaptureHandler, true);
    EXPECT_EQ(nullptr, GetDiagStream());
    ASSERT_TRUE(SetLogFile("-", eDiagFile_Trace, true));
    EXPECT_EQ(&std::cerr, GetDiagStream());
    SetSplitLogFile(false);
    DiagHandler_Reopen();       // nothing due: no change, no failure
}
