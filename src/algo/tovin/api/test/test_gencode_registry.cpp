// The engine's genetic-code registry as the options objects keep it: built
// from the data objects, alive while an options object exists, and safe for
// searches that look codes up while other threads add them.

#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;

TEST(GeneticCodes, FromTheDataObjects)
{
    EXPECT_EQ(FindGeneticCode(-1), nullptr);
    EXPECT_EQ(FindGeneticCode(999), nullptr);
    auto standard = FindGeneticCode(1);
    ASSERT_NE(standard, nullptr);
    // TTT is F (6), TGA a stop (25), ATG is M (12) in the standard code.
    EXPECT_EQ(standard[0], 6);
    EXPECT_EQ(standard[14], 25);
    EXPECT_EQ(standard[35], 12);
    auto mito = FindGeneticCode(2);
    ASSERT_NE(mito, nullptr);
    EXPECT_EQ(mito[14], 20);  // TGA is W in the vertebrate mitochondrial code
}

TEST(GeneticCodes, StandardCodeIsTheDataObjects)
{
    auto standard = FindGeneticCode(1);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(memcmp(GenCodeStandardTable(), standard.get(), 64), 0);
    CTovinOptions opts(eLocal);
    ASSERT_NE(GenCodeSingletonFind(1), nullptr);
    EXPECT_EQ(memcmp(GenCodeSingletonFind(1), standard.get(), 64), 0);
}

TEST(GeneticCodes, RegistryLivesWithTheOptions)
{
    {
        CTovinOptions opts(eLocal);
        ASSERT_NE(GenCodeSingletonFind(1), nullptr);
        EXPECT_EQ(GenCodeSingletonFind(4), nullptr);
        opts.SetQueryGeneticCode(4);
        opts.SetDbGeneticCode(11);
        EXPECT_NE(GenCodeSingletonFind(4), nullptr);
        EXPECT_NE(GenCodeSingletonFind(11), nullptr);
    }
    EXPECT_EQ(GenCodeSingletonFind(1), nullptr);
    CTovinOptions again(eLocal);
    EXPECT_NE(GenCodeSingletonFind(1), nullptr);
    EXPECT_EQ(GenCodeSingletonFind(4), nullptr);
}

TEST(GeneticCodes, OptionsFromManyThreads)
{
    CTovinOptions keep(eLocal);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                CRef<CTovinRPSOptionsHandle> h(new CTovinRPSOptionsHandle(eBoth));
                h->SetOptions().SetQueryGeneticCode(1 + (t + i) % 6);
                CRef<CTovinOptions> c = h->GetOptions().Clone();
                c->SetDbGeneticCode(1 + i % 5);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int gc = 1; gc <= 6; ++gc)
        EXPECT_NE(GenCodeSingletonFind(gc), nullptr) << gc;
}

TEST(GeneticCodes, LookupsRaceAdditions)
{
    // A search looks codes up without a lock while another adds new ones:
    // every code published stays where it was, with the same contents.
    CAutomaticGenCodeSingleton keep;
    auto standard = FindGeneticCode(1);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const uint8_t* t = GenCodeSingletonFind(1);
                if (!t || memcmp(t, standard.get(), 64) != 0)
                    ++bad;
                for (uint32_t id = 100; id < 400; id += 37) {
                    const uint8_t* x = GenCodeSingletonFind(id);
                    if (x && x[0] != uint8_t(id))
                        ++bad;
                }
            }
        });
    }
    uint8_t table[64];
    for (uint32_t id = 399; id >= 100; --id) {
        memset(table, int(id & 0xff), sizeof table);
        keep.AddGeneticCode(1);  // already there: nothing moves
        EXPECT_EQ(GenCodeSingletonAdd(id, table), 0);
    }
    stop = true;
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    for (uint32_t id = 100; id < 400; ++id)
        ASSERT_NE(GenCodeSingletonFind(id), nullptr) << id;
}
