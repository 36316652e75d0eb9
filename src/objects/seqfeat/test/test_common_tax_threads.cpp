// The popular-organism table first used from many threads at once: it is
// loaded once, and every thread finds the same shared entries; meant for
// the ThreadSanitizer build as much as for the others.

#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seqfeat/Org_ref.hpp>
#include <util/util_misc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

TEST(CommonTaxThreads, LoadedOnceForAll)
{
    // no data directory: the built-in lines
    VORN_PARAM_TYPE(VORN, DataPath)::SetDefault("");
    VORN_PARAM_TYPE(VORN, Data)::SetDefault("");
    vorn_test::CDiagCapture capture;
    const int kThreads = 8;
    std::vector<const COrg_ref*> found(kThreads);
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < kThreads;  ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            const char* name = t % 2 ? "Homo sapiens" : "HOMO SAPIENS";
            found[t] = COrg_ref::TableLookup(name).GetPointer();
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    ASSERT_TRUE(found[0]);
    for (const COrg_ref* org : found) {
        EXPECT_EQ(org, found[0]);
    }
    EXPECT_EQ(found[0]->GetTaxId(), 9606);
    ASSERT_EQ(capture.Posts().size(), 1u);
    EXPECT_EQ(capture.Posts()[0].text, "Falling back on built-in data for popular organisms.");
}
