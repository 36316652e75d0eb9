// Lock, log and registry handles and the core objects.

#include <connect/vorn_core.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

struct SLockProbe {
    std::mutex mtx;
    std::vector<int> actions;
    int cleanups = 0;
};

int s_ProbeHandler(void* data, EMT_Lock how)
{
    SLockProbe* p = static_cast<SLockProbe*>(data);
    if (how == eMT_WriteLock || how == eMT_ReadLock)
        p->mtx.lock();
    p->actions.push_back(how);          // recorded while held
    if (how == eMT_Release)
        p->mtx.unlock();
    return 1;
}

void s_ProbeCleanup(void* data)
{
    static_cast<SLockProbe*>(data)->cleanups++;
}

}  // namespace

TEST(MtLock, DefaultLockAndNoneAreNeverCounted)
{
    MT_LOCK def = &g_CORE_MT_Lock_default;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MT_LOCK_Delete(def), def);
        EXPECT_EQ(MT_LOCK_AddRef(def), def);
    }
    EXPECT_EQ(def->count, 1u);
    EXPECT_EQ(MT_LOCK_AddRef(nullptr), nullptr);
    EXPECT_EQ(MT_LOCK_Delete(nullptr), nullptr);
    EXPECT_EQ(MT_LOCK_Do(nullptr, eMT_WriteLock), -1);
}

TEST(MtLock, DefaultHandlerActions)
{
    MT_LOCK def = &g_CORE_MT_Lock_default;
    EXPECT_EQ(MT_LOCK_DoInternal(def, eMT_WriteLock), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(def, eMT_ReadLock), 1);      // recursive
    EXPECT_EQ(MT_LOCK_DoInternal(def, eMT_TryWriteLock), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(def, eMT_TryReadLock), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MT_LOCK_DoInternal(def, eMT_Release), 1);
    EXPECT_EQ(MT_LOCK_DoInternal(def, static_cast<EMT_Lock>(5)), 0);

    // Held by this thread, the mutex is busy for another one.
    MT_LOCK_DoInternal(def, eMT_WriteLock);
    int other = -1;
    std::thread t([&] {
        other = MT_LOCK_DoInternal(def, eMT_TryWriteLock);
        if (other)
            MT_LOCK_DoInternal(def, eMT_Release);
    });
    t.join();
    MT_LOCK_DoInternal(def, eMT_Release);
    EXPECT_EQ(other, 0);
}

TEST(MtLock, CountingAndCleanup)
{
    SLockProbe probe;
    MT_LOCK lk = MT_LOCK_Create(&probe, s_ProbeHandler, s_ProbeCleanup);
    ASSERT_NE(lk, nullptr);
    EXPECT_EQ(MT_LOCK_AddRef(lk), lk);
    EXPECT_EQ(MT_LOCK_Delete(lk), lk);
    EXPECT_EQ(probe.cleanups, 0);
    EXPECT_EQ(MT_LOCK_Delete(lk), nullptr);
    EXPECT_EQ(probe.cleanups, 1);
    // Each count change is bracketed by a write lock and a release.
    std::vector<int> expect = {0, 2, 0, 2, 0, 2};
    EXPECT_EQ(probe.actions, expect);
}

TEST(MtLock, WithoutHandlerStillCounts)
{
    SLockProbe probe;
    MT_LOCK lk = MT_LOCK_Create(&probe, nullptr, s_ProbeCleanup);
    ASSERT_NE(lk, nullptr);
    EXPECT_EQ(MT_LOCK_DoInternal(lk, eMT_WriteLock), -1);
    MT_LOCK_AddRef(lk);
    EXPECT_EQ(MT_LOCK_Delete(lk), lk);
    EXPECT_EQ(MT_LOCK_Delete(lk), nullptr);
    EXPECT_EQ(probe.cleanups, 1);
}

TEST(MtLock, ConcurrentReferencesAreSerialized)
{
    SLockProbe probe;
    MT_LOCK lk = MT_LOCK_Create(&probe, s_ProbeHandler, s_ProbeCleanup);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([lk] {
            for (int i = 0; i < 1000; ++i) {
                MT_LOCK_AddRef(lk);
                MT_LOCK_Delete(lk);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(lk->count, 1u);
    EXPECT_EQ(MT_LOCK_Delete(lk), nullptr);
    EXPECT_EQ(probe.cleanups, 1);
}

namespace {

struct SLogProbe {
    std::vector<std::string> lines;
    std::vector<void*> cleaned;
};

void s_LogHandler(void* data, const SLOG_Message* m)
{
    static_cast<SLogProbe*>(data)->lines.push_back(m->message ? m->message : "");
}

SLogProbe* s_LastProbe = nullptr;

void s_LogCleanup(void* data)
{
    s_LastProbe->cleaned.push_back(data);
}

}  // namespace

TEST(Log, LevelTexts)
{
    EXPECT_STREQ(LOG_LevelStr(eSev_Trace), "TRACE");
    EXPECT_STREQ(LOG_LevelStr(eSev_Note), "NOTE");
    EXPECT_STREQ(LOG_LevelStr(eSev_Warning), "WARNING");
    EXPECT_STREQ(LOG_LevelStr(eSev_Error), "ERROR");
    EXPECT_STREQ(LOG_LevelStr(eSev_Critical), "CRITICAL");
    EXPECT_STREQ(LOG_LevelStr(eSev_Fatal), "FATAL");
    EXPECT_EQ(LOG_LevelStr(static_cast<ELOG_Severity>(6)), nullptr);
}

TEST(Log, ResetAndDeleteRunCleanupOnce)
{
    SLogProbe a, b;
    s_LastProbe = &a;
    SLockProbe lockp;
    MT_LOCK lk = MT_LOCK_Create(&lockp, s_ProbeHandler, s_ProbeCleanup);
    LOG lg = LOG_Create(&a, s_LogHandler, s_LogCleanup, lk);
    MT_LOCK_Delete(lk);                 // the log holds its own reference
    ASSERT_NE(lg, nullptr);
    LOG_Write(lg, 1, 2, eSev_Error, "m", "f", "file", 3, "one", nullptr, 0);
    // Same handler again: the previous cleanup still runs.
    LOG_Reset(lg, &b, s_LogHandler, s_LogCleanup);
    ASSERT_EQ(a.cleaned.size(), 1u);
    EXPECT_EQ(a.cleaned[0], &a);
    LOG_Write(lg, 1, 2, eSev_Error, "m", "f", "file", 3, "two", nullptr, 0);
    EXPECT_EQ(a.lines, std::vector<std::string>{"one"});
    EXPECT_EQ(b.lines, std::vector<std::string>{"two"});

    EXPECT_EQ(LOG_AddRef(lg), lg);
    EXPECT_EQ(LOG_Delete(lg), lg);
    EXPECT_EQ(a.cleaned.size(), 1u);
    EXPECT_EQ(LOG_Delete(lg), nullptr);
    ASSERT_EQ(a.cleaned.size(), 2u);
    EXPECT_EQ(a.cleaned[1], &b);
    EXPECT_EQ(lockp.cleanups, 1);       // lock went with the log
    EXPECT_EQ(LOG_Delete(nullptr), nullptr);
}

TEST(Log, DynamicTextIsFreedAfterHandler)
{
    SLogProbe p;
    LOG lg = LOG_Create(&p, s_LogHandler, nullptr, nullptr);
    SLOG_Message m{};
    m.dynamic = 1;
    m.message = strdup("owned");
    m.level = eSev_Warning;
    LOG_WriteInternal(lg, &m);          // leak checkers see the free
    EXPECT_EQ(p.lines, std::vector<std::string>{"owned"});
    LOG_Delete(lg);
}

TEST(LogDeathTest, FatalEndsProcessEvenWithoutLog)
{
    EXPECT_EXIT(LOG_Write(nullptr, 0, 0, eSev_Fatal, nullptr, nullptr, nullptr, 0,
                          "bye", nullptr, 0),
                ::testing::ExitedWithCode(255), "");
}

namespace {

typedef std::map<std::string, std::string> TRegMap;

void s_RegGet(void* data, const char* sec, const char* name, char* value, size_t size)
{
    TRegMap* m = static_cast<TRegMap*>(data);
    auto it = m->find(std::string(sec) + "/" + name);
    if (it == m->end())
        return;
    std::strncpy(value, it->second.c_str(), size - 1);
    value[size - 1] = '\0';
}

int s_RegSet(void* data, const char* sec, const char* name, const char* value,
             EREG_Storage)
{
    TRegMap* m = static_cast<TRegMap*>(data);
    if (value)
        (*m)[std::string(sec) + "/" + name] = value;
    else
        m->erase(std::string(sec) + "/" + name);
    return 1;
}

int s_RegCleanups = 0;
void s_RegCleanup(void*) { ++s_RegCleanups; }

}  // namespace

TEST(Reg, GetBufferAndDefaults)
{
    char buf[8];
    EXPECT_EQ(REG_Get(nullptr, "s", "n", nullptr, 8, "abc"), nullptr);
    EXPECT_EQ(REG_Get(nullptr, "s", "n", buf, 0, "abc"), nullptr);
    EXPECT_STREQ(REG_Get(nullptr, "s", "n", buf, 1, "abc"), "");
    EXPECT_STREQ(REG_Get(nullptr, "s", "n", buf, 3, "abc"), "ab");
    EXPECT_STREQ(REG_Get(nullptr, "s", "n", buf, 8, nullptr), "");

    TRegMap store;
    REG rg = REG_Create(&store, s_RegGet, s_RegSet, s_RegCleanup, nullptr);
    EXPECT_STREQ(REG_Get(rg, "s", "n", buf, sizeof(buf), "dflt"), "dflt");
    EXPECT_EQ(REG_Set(rg, "s", "n", "value", eREG_Volatile), 1);
    EXPECT_STREQ(REG_Get(rg, "s", "n", buf, sizeof(buf), "dflt"), "value");
    EXPECT_EQ(REG_Set(rg, "s", "n", nullptr, eREG_Volatile), 1);
    EXPECT_STREQ(REG_Get(rg, "s", "n", buf, sizeof(buf), "dflt"), "dflt");

    REG_Reset(rg, &store, s_RegGet, nullptr, s_RegCleanup, 0);
    EXPECT_EQ(s_RegCleanups, 0);
    EXPECT_EQ(REG_Set(rg, "s", "n", "v", eREG_Durable), 0);   // no setter
    EXPECT_EQ(REG_Set(nullptr, "s", "n", "v", eREG_Durable), 0);
    EXPECT_EQ(REG_Delete(rg), nullptr);
    EXPECT_EQ(s_RegCleanups, 1);
}

TEST(Core, InstallAndReplaceObjects)
{
    SLogProbe a;
    s_LastProbe = &a;
    LOG lg = LOG_Create(&a, s_LogHandler, s_LogCleanup, nullptr);
    CORE_SetLOG(lg);
    CORE_SetLOG(lg);                    // same log: neither deleted nor changed
    EXPECT_EQ(CORE_GetLOG(), lg);
    EXPECT_TRUE(a.cleaned.empty());
    EXPECT_TRUE(g_CORE_Set & eCORE_SetLOG);
    CORE_SetLOG(nullptr);
    EXPECT_EQ(a.cleaned.size(), 1u);
    EXPECT_EQ(CORE_GetLOG(), nullptr);

    TRegMap store{{"CONN/KEY", "x"}};
    CORE_SetREG(REG_Create(&store, s_RegGet, s_RegSet, nullptr, nullptr));
    EXPECT_TRUE(g_CORE_Set & eCORE_SetREG);
    char buf[16];
    EXPECT_STREQ(g_CORE_RegistryGET("CONN", "KEY", buf, sizeof(buf), ""), "x");
    EXPECT_EQ(g_CORE_RegistrySET("CONN", "KEY", "y", eREG_Volatile), 1);
    EXPECT_EQ(store["CONN/KEY"], "y");
    CORE_SetREG(nullptr);
    EXPECT_STREQ(g_CORE_RegistryGET("CONN", "KEY", buf, sizeof(buf), "d"), "d");

    SLockProbe lp;
    CORE_SetLOCK(MT_LOCK_Create(&lp, s_ProbeHandler, s_ProbeCleanup));
    EXPECT_TRUE(g_CORE_Set & eCORE_SetLOCK);
    CORE_LOCK_READ();
    CORE_UNLOCK();
    EXPECT_EQ(lp.actions, (std::vector<int>{1, 2}));
    CORE_SetLOCK(&g_CORE_MT_Lock_default);
    EXPECT_EQ(lp.cleanups, 1);
    EXPECT_EQ(CORE_GetLOCK(), &g_CORE_MT_Lock_default);
    EXPECT_EQ(g_VORN_ConnectSrandAddend(), static_cast<uint32_t>(getpid()));
}
