// With SCOPE_AUTORELEASE_SIZE 0 an entry goes as soon as its last handle
// does; with BLOB_CACHE 3 the data source keeps three unlocked entries.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {
// before any parameter is read in this process
struct SEnvironment {
    SEnvironment(void)
    {
        setenv("OBJMGR_SCOPE_AUTORELEASE_SIZE", "0", 1);
        setenv("OBJMGR_BLOB_CACHE", "3", 1);
    }
} s_Environment;
}

TEST(EnvReleaseSize0, EntriesGoWithTheirLastHandle)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CTestDataLoader> loader(new CTestDataLoader("env_release_0"));
    for (int i = 0; i < 5; ++i) {
        loader->AddBlob(i, SeqText("local str \"e" + std::to_string(i) + "\"", "MK"));
    }
    CRef<CDataSource> ds = om->AcquireDataLoader(*loader);
    EXPECT_EQ(ds->x_GetUnlockedCacheLimit(), 3u);
    {
        CRef<CScope> scope(new CScope(*om));
        scope->AddDataLoader("env_release_0");
        CTSE_ScopeInfo* info = 0;
        {
            CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|e0"));
            info = &bh.GetTSE_Handle().x_GetScopeInfo();
            EXPECT_TRUE(info->HasTSE_Lock());
        }
        EXPECT_FALSE(info->HasTSE_Lock());
        for (int i = 1; i < 5; ++i) {
            scope->GetBioseqHandle(Id("lcl|e" + std::to_string(i)));
        }
        // five released to the data source, three kept there
        EXPECT_EQ(ds->x_GetUnlockedCacheSize(), 3u);
        EXPECT_EQ(loader->m_Drops.load(), 2);
    }
    ds.Reset();
    loader.Reset();
    om->RevokeDataLoader("env_release_0");
}
