// The kept offset is read once per process, so it has a process of its own.

#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::objects;

TEST(ProcessorGiOffsetSetting, AnOffsetWiderThanAGiIsRefused)
{
    // 2^32 + 7 would become 7 if cut to 32 bits
    setenv("VELBRIN_GI_OFFSET", "4294967303", 1);
    EXPECT_EQ(0, CProcessor::GetGiOffset());
    setenv("VELBRIN_GI_OFFSET", "7", 1);
    EXPECT_EQ(0, CProcessor::GetGiOffset());

    CSeq_id id;
    id.SetGi(5);
    CProcessor::OffsetAllGisToOM(id);
    CProcessor::OffsetAllGisFromOM(id);
    EXPECT_EQ(5, id.GetGi());
}
