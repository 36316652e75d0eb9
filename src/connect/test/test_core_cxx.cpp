// Bridges of the connection core to the class layer: lock, diagnostics,
// configuration, and the one-time installation.

#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_util.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/request_ctx.hpp>

#include "../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

TEST(Bridge, RegistryLookupsAndWritesReachTheRegistry)
{
    CRef<CTwoLayerRegistry> reg(new CTwoLayerRegistry);
    reg->Set("CONN", "TIMEOUT", "12");
    reg->Set("CONN", "HOST", "0123456789abcdef");
    REG rg = REG_cxx2c(static_cast<IRWRegistry*>(reg.GetPointer()));
    ASSERT_NE(rg, nullptr);

    struct { const char* name; size_t size; const char* expected; } gets[] = {
        { "TIMEOUT", 16, "12" },
        { "timeout", 16, "12" },          // the registry's own name rules
        { "MISSING", 16, "dflt" },        // absent: the default stays
        { "HOST",     8, "0123456" },     // cut to the caller's buffer
    };
    for (auto& g : gets) {
        char buf[16];
        EXPECT_STREQ(REG_Get(rg, "CONN", g.name, buf, g.size, "dflt"), g.expected) << g.name;
    }

    // Durable writes land in the persistent layer, volatile ones in the
    // transient layer; values are trimmed.
    EXPECT_EQ(REG_Set(rg, "CONN", "PATH", " /d ", eREG_Durable), 1);
    EXPECT_EQ(REG_Set(rg, "CONN", "PORT", "80", eREG_Volatile), 1);
    EXPECT_EQ(reg->Get("CONN", "PATH", IRegistry::fLayerPersistent), "/d");
    EXPECT_EQ(reg->Get("CONN", "PORT", IRegistry::fLayerTransient), "80");
    EXPECT_EQ(reg->Get("CONN", "PORT", IRegistry::fLayerPersistent), "");
    char buf[16];
    EXPECT_STREQ(REG_Get(rg, "CONN", "PATH", buf, sizeof(buf), ""), "/d");

    // No value removes the entry from the storage's layer only.
    reg->Set("CONN", "PORT", "81", IRegistry::fLayerPersistent);
    EXPECT_EQ(REG_Set(rg, "CONN", "PORT", nullptr, eREG_Volatile), 1);
    EXPECT_EQ(reg->Get("CONN", "PORT"), "81");
    EXPECT_EQ(REG_Set(rg, "CONN", "PORT", nullptr, eREG_Durable), 1);
    EXPECT_STREQ(REG_Get(rg, "CONN", "PORT", buf, sizeof(buf), "none"), "none");
    REG_Delete(rg);

    // Read-only: writes fail and change nothing.
    rg = REG_cxx2c(static_cast<const IRegistry*>(reg.GetPointer()));
    EXPECT_STREQ(REG_Get(rg, "CONN", "TIMEOUT", buf, sizeof(buf), ""), "12");
    EXPECT_EQ(REG_Set(rg, "CONN", "TIMEOUT", "5", eREG_Durable), 0);
    EXPECT_EQ(reg->Get("CONN", "TIMEOUT"), "12");
    REG_Delete(rg);

    EXPECT_EQ(REG_cxx2c(static_cast<IRWRegistry*>(nullptr)), nullptr);
    EXPECT_EQ(REG_cxx2c(static_cast<const IRegistry*>(nullptr)), nullptr);
}

TEST(Bridge, RegistryReferenceIsHeldOnlyWhenGiven)
{
    CRef<CMemoryRegistry> reg(new CMemoryRegistry);
    reg->Set("A", "B", "c");
    REG rg = REG_cxx2c(static_cast<IRWRegistry*>(reg.GetPointer()), false);
    EXPECT_TRUE(reg->ReferencedOnlyOnce());
    REG_Delete(rg);
    EXPECT_TRUE(reg->ReferencedOnlyOnce());

    rg = REG_cxx2c(static_cast<const IRegistry*>(reg.GetPointer()), true);
    EXPECT_FALSE(reg->ReferencedOnlyOnce());
    REG_AddRef(rg);
    REG_Delete(rg);
    EXPECT_FALSE(reg->ReferencedOnlyOnce());    // the REG is still alive
    REG_Delete(rg);
    EXPECT_TRUE(reg->ReferencedOnlyOnce());

    // A given registry outlives the caller's reference and goes with the REG.
    rg = REG_cxx2c(static_cast<IRWRegistry*>(reg.GetPointer()), true);
    reg.Reset();
    char buf[8];
    EXPECT_STREQ(REG_Get(rg, "A", "B", buf, sizeof(buf), ""), "c");
    EXPECT_EQ(REG_Set(rg, "A", "B", "d", eREG_Volatile), 1);
    EXPECT_STREQ(REG_Get(rg, "A", "B", buf, sizeof(buf), ""), "d");
    REG_Delete(rg);
}

TEST(Bridge, ExplicitInitInstallsTheRegistryReadOnly)
{
    CRef<CMemoryRegistry> reg(new CMemoryRegistry);
    reg->Set("CONN", "MAX_TRY", "7");
    CONNECT_Init(reg.GetPointer(), nullptr, fConnInit_NoTls | fConnInit_GiveRegistry);
    char buf[8];
    EXPECT_STREQ(g_CORE_RegistryGET("CONN", "MAX_TRY", buf, sizeof(buf), "x"), "7");
    EXPECT_EQ(g_CORE_RegistrySET("CONN", "MAX_TRY", "9", eREG_Volatile), 0);
    EXPECT_EQ(reg->Get("CONN", "MAX_TRY"), "7");
    EXPECT_FALSE(reg->ReferencedOnlyOnce());

    // Installing afresh drops the core's reference.
    CONNECT_Init(nullptr, nullptr, fConnInit_NoTls);
    EXPECT_TRUE(reg->ReferencedOnlyOnce());
    EXPECT_STREQ(g_CORE_RegistryGET("CONN", "MAX_TRY", buf, sizeof(buf), "x"), "x");

    // Not given: the caller's registry is used as it is, never referenced.
    CONNECT_Init(reg.GetPointer(), nullptr, fConnInit_NoTls);
    EXPECT_TRUE(reg->ReferencedOnlyOnce());
    reg->Set("CONN", "MAX_TRY", "3");
    EXPECT_STREQ(g_CORE_RegistryGET("CONN", "MAX_TRY", buf, sizeof(buf), "x"), "3");
    CONNECT_Init(nullptr, nullptr, fConnInit_NoTls);
}

TEST(Bridge, RequestHooksReadTheRequestContext)
{
    CONNECT_Init(nullptr, nullptr, fConnInit_NoTls);
    ASSERT_TRUE(g_CORE_GetRequestID && g_CORE_GetRequestDtab);
    CDiagContext& diag = GetDiagContext();
    CRequestContext& ctx = diag.GetRequestContext();
    auto id = [](ERequestIdKind kind) {
        char* s = g_CORE_GetRequestID(kind);
        std::string r = s ? s : "(none)";
        std::free(s);
        return r;
    };

    ctx.SetHitID("HITABC");
    EXPECT_EQ(id(eRequestId_Hit), "HITABC.1");      // each call a new sub-hit
    EXPECT_EQ(id(eRequestId_Hit), "HITABC.2");
    EXPECT_EQ(id(static_cast<ERequestIdKind>(3)), "(none)");

    ctx.SetSessionID("SID_one");
    EXPECT_EQ(id(eRequestId_Session), "SID_one");
    ctx.UnsetSessionID();
    diag.SetDefaultSessionID("SID_default");
    EXPECT_EQ(id(eRequestId_Session), "SID_default");
    EXPECT_FALSE(ctx.IsSetSessionID());
    diag.SetDefaultSessionID("");
    std::string made = id(eRequestId_Session);      // none anywhere: one is made
    EXPECT_TRUE(ctx.IsSetSessionID());
    EXPECT_EQ(made, ctx.GetSessionID());
    EXPECT_EQ(id(eRequestId_Session), made);

    EXPECT_FALSE(ctx.IsSetDtab());
    EXPECT_STREQ(g_CORE_GetRequestDtab(), "");
    EXPECT_TRUE(ctx.IsSetDtab());
    ctx.SetDtab("/svc=>/dc1");
    EXPECT_STREQ(g_CORE_GetRequestDtab(), "/svc=>/dc1");

    ctx.UnsetHitID();
    ctx.UnsetSessionID();
    ctx.UnsetDtab();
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

namespace {
int s_Failures = 0;

void s_Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        ++s_Failures;
    }
}

void s_IniterTakesTheApplicationRegistry(void)
{
    char buf[8];
    {
        CTestApp app;
        app.Set("CONN", "TIMEOUT", "12");
        app.SetProgramDisplayName("searcher");
        CUser u;
        s_Check(std::strcmp(g_CORE_RegistryGET("CONN", "TIMEOUT", buf, sizeof(buf), "x"),
                            "12") == 0, "application value seen");
        s_Check(g_CORE_RegistrySET("CONN", "TIMEOUT", "1", eREG_Volatile) == 0,
                "core registry is read-only");
        s_Check(std::string(CORE_GetAppName()) == "searcher", "program display name");
    }
    // The core still holds the registry after the application is gone.
    s_Check(std::strcmp(g_CORE_RegistryGET("CONN", "TIMEOUT", buf, sizeof(buf), "x"),
                        "12") == 0, "registry outlives the application");
    s_Check(std::string(CORE_GetAppName()).empty(), "no application, no name");
    _exit(s_Failures ? 1 : 0);
}
}  // namespace

TEST(BridgeDeathTest, IniterTakesTheApplicationRegistry)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_EXIT(s_IniterTakesTheApplicationRegistry(), ::testing::ExitedWithCode(0), "");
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
