// The queue of entries a scope no longer uses, at the default size.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

TEST(ScopeRelease, TheTenLastReleasedStayLoaded)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CTestDataLoader> loader(new CTestDataLoader("release_default"));
    for (int i = 0; i < 11; ++i) {
        loader->AddBlob(i, SeqText("local str \"r" + std::to_string(i) + "\"", "MK"));
    }
    om->AcquireDataLoader(*loader);
    {
        CRef<CScope> scope(new CScope(*om));
        scope->AddDataLoader("release_default");
        CTSE_ScopeInfo* first = 0;
        for (int i = 0; i < 11; ++i) {
            CBioseq_Handle bh = scope->GetBioseqHandle(Id("lcl|r" + std::to_string(i)));
            ASSERT_TRUE(bh);
            if (i == 0) {
                first = &bh.GetTSE_Handle().x_GetScopeInfo();
            }
        }
        // the first one was pushed out of the queue and gave up its entry
        EXPECT_FALSE(first->HasTSE_Lock());
        EXPECT_FALSE(first->IsLocked());
        EXPECT_EQ(loader->m_Loads.load(), 11);

        // a queued one comes back without a load, the first one by reload
        CBioseq_Handle queued = scope->GetBioseqHandle(Id("lcl|r5"));
        EXPECT_TRUE(queued.GetTSE_Handle().x_GetScopeInfo().IsLocked());
        EXPECT_EQ(loader->m_Loads.load(), 11);
        CBioseq_Handle back = scope->GetBioseqHandle(Id("lcl|r0"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back.GetBioseqLength(), 2u);
        EXPECT_TRUE(first->HasTSE_Lock());
    }
    loader.Reset();
    om->RevokeDataLoader("release_default");
}
