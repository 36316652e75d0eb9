// Bridges of the connection core to the class layer: lock, diagnostics,
// configuration, and the one-time installation.

#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_util.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vornmtx.hpp>

#include "../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace vorn;

namespace {
class CTestApp : public CVornApplication
{
public:
    int Run(void) override { return 0; }
    void Set(const std::string& s, const std::string& n, const std::string& v)
    {
        x_SetConfigEntry(s, n, v);
    }
};
}  // namespace

TEST(Bridge, LockHandlerActionsAndUnknownOp)
{
    MT_LOCK lk = MT_LOCK_cxx2c();
    ASSERT_NE(lk, nullptr);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_ReadLock), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_TryReadLock), 1);   // shared reads
    int other = -1;
    std::thread t([&] { other = MT_LOCK_DoInternal(lk, eMT_TryWriteLock); });
    t.join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_Release), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_Release), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_TryWriteLock), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_Release), 1);
    {
        vorn_test::CDiagCapture capture;
        EXPECT_EQ(MT_LOCK_DoInternal(lk, static_cast<EMT_Lock>(7)), 0);
        auto posts = capture.Posts();
        ASSERT_FALSE(posts.empty());
        std::string all;
        for (auto& p : posts)
            all += p.text + "|" + p.line + "\n";
        EXPECT_NE(all.find("s_LOCK_Handler() failed"), std::string::npos) << all;
        EXPECT_NE(all.find("Lock used with unknown op #7"), std::string::npos) << all;
    }
    EXPECT_EQ(MT_LOCK_Delete(lk), nullptr);

    // A caller's lock stays the caller's unless ownership is passed.
    CRWLock mine;
    lk = MT_LOCK_cxx2c(&mine, false);
    MT_LOCK_Delete(lk);
    mine.WriteLock();
    mine.Unlock();
}

TEST(Bridge, LogPostsIntoDiagnostics)
{
    LOG lg = LOG_cxx2c();
    vorn_test::CDiagCapture capture;
    char raw[] = { 'a', '\n', 'b' };
    LOG_Write(lg, 302, 7, eSev_Error, "mod", "func", "file.c", 12, "socket trouble", raw, 3);
    LOG_Write(lg, 302, 8, eSev_Trace, nullptr, nullptr, nullptr, 0, "invisible", nullptr, 0);
    auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].severity, eDiag_Error);
    EXPECT_EQ(posts[0].err_code, 302);
    EXPECT_EQ(posts[0].err_subcode, 7);
    EXPECT_NE(posts[0].text.find("socket trouble"), std::string::npos);
    EXPECT_NE(posts[0].text.find("[BEGIN] Raw Data (3 bytes):\na\\n\\\nb"), std::string::npos)
        << "[" << posts[0].text << "]";
    LOG_Delete(lg);
}

TEST(Bridge, RegistryReadsTheApplicationConfiguration)
{
    EXPECT_EQ(REG_cxx2c_Application(), nullptr);      // no application yet
    CTestApp app;
    app.Set("CONN", "TIMEOUT", "12");
    REG rg = REG_cxx2c_Application();
    ASSERT_NE(rg, nullptr);
    char buf[16];
    EXPECT_STREQ(REG_Get(rg, "CONN", "TIMEOUT", buf, sizeof(buf), "d"), "12");
    EXPECT_STREQ(REG_Get(rg, "CONN", "MISSING", buf, sizeof(buf), "d"), "d");
    EXPECT_EQ(REG_Set(rg, "CONN", "X", "y", eREG_Volatile), 0);   // read-only
    REG_Delete(rg);
}

namespace {
struct CUser : public CConnIniter {};

void s_TwoThreadsInit(void)
{
    std::thread a([] { CUser u; });
    std::thread b([] { CUser u; });
    a.join();
    b.join();
    bool ok = g_CORE_Log && g_CORE_MT_Lock != &g_CORE_MT_Lock_default
        && g_CORE_MT_Lock->handler && SOCK_SSLName() && g_CORE_GetAppName;
    LOG first = g_CORE_Log;
    CUser again;
    ok = ok && g_CORE_Log == first;
    _exit(ok ? 0 : 1);
}
}  // namespace

TEST(BridgeDeathTest, InitersInstallOnceFromManyThreads)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_EXIT(s_TwoThreadsInit(), ::testing::ExitedWithCode(0), "");
}

TEST(BridgeDeathTest, ApplicationLogIsKept)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_EXIT({
        LOG mine = LOG_Create(nullptr, nullptr, nullptr, nullptr);
        CORE_SetLOG(mine);
        CUser u;
        bool ok = g_CORE_Log == mine && g_CORE_MT_Lock != &g_CORE_MT_Lock_default;
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(BridgeDeathTest, ExplicitInitWithoutTls)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_EXIT({
        CONNECT_Init(nullptr, nullptr, fConnInit_NoTls, VornSetupTls);
        bool ok = SOCK_SSLName() == nullptr && g_CORE_Log != nullptr;
        _exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(BridgeDeathTest, ExitCleanupLeavesReplacedLogInPlace)
{
    vorn_test::FreshProcessDeathTests();
    // The child's exit handlers run; the log the application installed
    // after initialisation is still there and is what writes at exit.
    EXPECT_EXIT({
        CONNECT_Init(nullptr, nullptr, fConnInit_NoTls, nullptr);
        CORE_SetLOGFILE(stderr, 0);
        std::atexit([] {
            if (g_CORE_Log)
                LOG_Write(g_CORE_Log, 0, 0, eSev_Error, nullptr, nullptr, nullptr, 0,
                          "still here", nullptr, 0);
        });
        std::exit(0);
    }, ::testing::ExitedWithCode(0), "still here");
}
