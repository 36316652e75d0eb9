// Effective search spaces of a whole batch: computed into the batch's own
// query information, without disturbing the options or the caller's score
// block.
#include <algo/tovin/api/effsearchspace_calc.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/setup_factory.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::tovin::test;

// The calculator takes its settings from the caller's options and may borrow the caller's score
// block; both have to look the same afterwards.
TEST(EffectiveSearchSpace, OptionsAndScoreBlockAreLeftAsTheyWere)
{
    SProteinBatch batch;
    CTovinProteinOptionsHandle handle;
    CTovinOptions& options = handle.SetOptions();
    // Switched on so that a calculator which turned filtering off and did not turn it back on
    // would be noticed.
    options.SetSegFiltering(true);

    // A database of 1000 sequences with 400000 letters in all.
    CEffectiveSearchSpaceCalculator calc(batch.Factory(), options, 1000, 400000);
    EXPECT_TRUE(options.GetSegFiltering());
    EXPECT_GT(calc.GetEffSearchSpace(0), 0);
    EXPECT_GT(calc.GetEffSearchSpace(1), 0);
    EXPECT_NE(calc.GetEffSearchSpace(0), calc.GetEffSearchSpace(1));
    // For a protein batch each query has one context, so query 1 and context 1 are the same entry.
    EXPECT_EQ(calc.GetEffSearchSpace(1), calc.GetEffSearchSpaceForContext(1));
    EXPECT_GT(calc.GetQueryInfo()->context_array[0].length_adjustment, 0);

    // A given block is used, not replaced or freed.
    CRef<IQueryFactory> factory = batch.Factory();
    CRef<ILocalQueryData> data = factory->MakeLocalQueryData(&options);
    std::unique_ptr<CTovinOptionsMemento> memento(options.CreateSnapshot());
    TSearchMessages messages;
    // sbp stays the owner and frees the block at the end of the test, so the calculator must not
    // free it as well.
    CTovinScoreBlk sbp(CSetupFactory::CreateScoreBlock(memento.get(), data, nullptr, messages));
    TovinScoreBlk* const given = sbp.Get();
    CEffectiveSearchSpaceCalculator with_block(factory, options, 1000, 400000, given);
    EXPECT_EQ(given, sbp.Get());
    // The borrowed block leads to the same space as the one the first calculator made for itself.
    EXPECT_EQ(calc.GetEffSearchSpace(0), with_block.GetEffSearchSpace(0));
}

// Spaces set in the options are returned as they are, and a database length set there replaces the
// argument.
TEST(EffectiveSearchSpace, ValuesFromTheOptionsComeFirst)
{
    const struct {
        const char* what;
        std::vector<Int8> spaces;
    } cases[] = {
        {"one space for all", {123456789}},
        {"one space per context", {1000000, 2000000}},
    };
    for (const auto& c : cases) {
        SProteinBatch batch;
        CTovinProteinOptionsHandle handle;
        handle.SetOptions().SetEffectiveSearchSpace(c.spaces);
        CEffectiveSearchSpaceCalculator calc(batch.Factory(), handle.GetOptions(), 1000, 400000);
        // The index stops at the last entry: with one space both queries read entry 0, with two
        // each reads its own.
        for (size_t q = 0; q < 2; ++q)
            EXPECT_EQ(c.spaces[std::min(q, c.spaces.size() - 1)], calc.GetEffSearchSpace(q))
                << c.what << " " << q;
    }
    // The whole database's length held by the options wins over the one given.
    SProteinBatch batch;
    CTovinProteinOptionsHandle whole;
    whole.SetOptions().SetDbLength(40000000);
    CEffectiveSearchSpaceCalculator big(batch.Factory(), whole.GetOptions(), 1000, 400000);
    // A second batch, because the calculator writes its results into the query information of the
    // batch it is given.
    SProteinBatch again;
    CTovinProteinOptionsHandle given;
    CEffectiveSearchSpaceCalculator small(again.Factory(), given.GetOptions(), 1000, 400000);
    // The length is 100 times larger. Asking for a factor above 10 leaves room for the length
    // adjustment, which keeps the space from growing in exact proportion.
    EXPECT_GT(big.GetEffSearchSpace(0), 10 * small.GetEffSearchSpace(0));
}
