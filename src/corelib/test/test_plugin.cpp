#include <corelib/plugin_manager.hpp>
#include <corelib/plugin_manager_store.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <cstdlib>

using namespace vorn;
typedef CPluginManager_DllResolver R;

TEST(PluginResolver, Names)
{
    R r;
    CVersionInfo any(CVersionInfo::kVersionZero);
    EXPECT_EQ("libvorn_plugin_xloader_gb", r.GetDllName("xloader", "gb", any));
    EXPECT_EQ("libvorn_plugin_xloader_gb-dll.so.2.1.3",
              r.GetDllName("xloader", "gb", CVersionInfo(2, 1, 3)));
    EXPECT_EQ("libvorn_plugin", r.GetDllName("", "", any));
    struct { CVersionInfo v; R::EVersionLocation loc; const char* mask; } cases[] = {
        { any, R::eVersionBeforeSuffix, "libvorn_plugin_xloader_gb-dll.so" },
        { CVersionInfo(2, 1, 3), R::eVersionBeforeSuffix,
          "libvorn_plugin_xloader_gb_2_1_*-dll.so" },
        { CVersionInfo(2, 0, 3), R::eVersionAfterSuffix,
          "libvorn_plugin_xloader_gb-dll.so.2.*.*" },
        { CVersionInfo(CVersionInfo::kVersionWildcard), R::eVersionBeforeSuffix,
          "libvorn_plugin_xloader_gb_*_*_*-dll.so" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mask, r.GetDllNameMask("xloader", "gb", c.v, c.loc));
    }
    EXPECT_EQ("libvorn_plugin_*_*-dll.so", r.GetDllNameMask("", "", any));
    EXPECT_EQ("VORN_EntryPoint_xloader_gb", r.GetEntryPointName("xloader", "gb"));
    r.SetDllNamePrefix("vorn");
    EXPECT_EQ("libvorn_xloader", r.GetDllName("xloader", "", any));
}

TEST(PluginResolver, FindsLibrariesByMask)
{
    char tmpl[] = "/tmp/vorn_plugin_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    std::string dir = tmpl;
    std::string lib = dir + "/libvorn_plugin_xloader_demo-dll.so";
    ASSERT_EQ(0, std::system(("cp " + std::string(VORN_DLL_SAMPLE) + " " + lib).c_str()));

    R r("xloader", "", CVersionInfo(CVersionInfo::kVersionZero), CDll::eUnloadOnDestroy);
    // The sample library holds none of the plug-in entry points.
    EXPECT_TRUE(r.ResolveFile({dir}, "demo", CVersionInfo(CVersionInfo::kVersionZero), 0)
                .GetResolvedEntries().empty());
    std::unique_ptr<CDllResolver> own(r.CreateDllResolver());
    EXPECT_FALSE(own->TryCandidate(lib, "demo"));
    EXPECT_EQ(0, std::system(("rm -rf " + dir).c_str()));
}

TEST(PluginStore, FirstManagerStays)
{
    CFastMutexGuard guard(CPluginManagerGetterImpl::GetMutex());
    EXPECT_EQ(nullptr, CPluginManagerGetterImpl::GetBase("test-key"));
    CPluginManagerBase* first = new CPluginManagerBase;
    CPluginManagerGetterImpl::PutBase("test-key", first);
    CRef<CPluginManagerBase> second(new CPluginManagerBase);
    CPluginManagerGetterImpl::PutBase("test-key", second.GetPointer());
    EXPECT_EQ(first, CPluginManagerGetterImpl::GetBase("test-key"));
}

TEST(PluginStore, ConflictEndsTheProgram)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_DEATH(CPluginManagerGetterImpl::ReportKeyConflict(
                     "k", new CPluginManagerBase, typeid(int)),
                 "Plugin Manager conflict, key=\"k\"");
}

TEST(PluginSwitch, FromTheEnvironment)
{
    vorn_test::FreshProcessDeathTests();
    EXPECT_EXIT({ unsetenv("VORN_LOAD_PLUGINS_FROM_DLLS");
                  _exit(R::IsEnabledGlobally() ? 1 : 0); },
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT({ setenv("VORN_LOAD_PLUGINS_FROM_DLLS", "7", 1);
                  _exit(R::IsEnabledGlobally() ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(R::IsEnabledGloballyByDefault());
}
