#include <algo/tovin/tovininput/tovin_scope_src.hpp>

#include <corelib/vornreg.hpp>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Applies one configuration to a config that first asked for both loaders.
SDataLoaderConfig s_Configured(const char* data_loaders, bool proteins = true,
                               const std::string& dbname = std::string(),
                               const char* prot_db = nullptr)
{
    SDataLoaderConfig config(dbname, proteins);
    config.m_UseDatabaseLoader = config.m_UseRemoteLoader = true;
    CVornRegistry registry;
    if (data_loaders)
        registry.Set("TOVIN", "DATA_LOADERS", data_loaders);
    if (prot_db)
        registry.Set("TOVIN", "TOVINDB_PROT_DATA_LOADER", prot_db);
    config.x_LoadDataLoadersConfig(registry);
    config.x_LoadTovinDbDataLoaderConfig(registry);
    return config;
}

TEST(ScopeSource, DataLoadersConfig)
{
    struct { const char* value; bool db, remote; const char* names; } cases[] = {
        {nullptr, true, true, "nr"},
        {"none", false, false, ""},
        {"TOVINDB", true, false, "nr"},
        {"velbrin", false, true, ""},
        {"velbrin,tovindb none", false, false, ""},
        {"tovindb velbrin", true, true, "nr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        const SDataLoaderConfig config = s_Configured(c.value);
        EXPECT_EQ(config.m_UseDatabaseLoader, c.db);
        EXPECT_EQ(config.m_UseRemoteLoader, c.remote);
        EXPECT_EQ(config.m_DatabaseNames, c.names);
        EXPECT_TRUE(config.m_FixedSizeSlices);
    }
    EXPECT_EQ(s_Configured(nullptr, false).m_DatabaseNames, "nt");
    EXPECT_EQ(s_Configured(nullptr, true, "", "mydb").m_DatabaseNames, "mydb");
    // A name given by the caller is not replaced by the configuration.
    EXPECT_EQ(s_Configured(nullptr, true, "given", "mydb").m_DatabaseNames, "given");
}

TEST(ScopeSource, ConfigEquality)
{
    SDataLoaderConfig a(true), b(true);
    b.m_FixedSizeSlices = false;
    EXPECT_TRUE(a == b);
    b.m_DatabaseNames = "other";
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(SDataLoaderConfig(true) != SDataLoaderConfig(false));
    EXPECT_TRUE(SDataLoaderConfig(true, SDataLoaderConfig::eUseTovinDbDataLoader) !=
                SDataLoaderConfig(true));
}

TEST(ScopeSource, NoLoadersGiveABareScope)
{
    SDataLoaderConfig config = s_Configured("none");
    CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
    CRef<objects::CScope> scope = source->NewScope();
    ASSERT_TRUE(scope.NotEmpty());
    source->RevokeTovinDbDataLoader();
    source->RevokeTovinDbDataLoader();
}

} // namespace
