// Delay buffers: what they hold, and a parse failure keeps the bytes.

#include "serial_test_util.hpp"
#include <serial/delaybuf.hpp>
#include <util/bytesrc.hpp>

using namespace vorn;
using namespace vorn_test;

TEST(DelayBuffer, HoldsBytesUntilParsedOrForgotten)
{
    CDelayBuffer buffer;
    EXPECT_FALSE(buffer.Delayed());
    EXPECT_EQ(buffer.GetIndex(), kNoItemIndex);

    const CClassTypeInfo* point = static_cast<const CClassTypeInfo*>(GetPointTypeInfo());
    SPoint p;
    CRef<CByteSource> source(new CMemoryByteSource(CConstRef<CMemoryChunk>()));
    buffer.SetData(point->GetMemberInfo(2), &p, eSerial_Json, 0, *source);
    EXPECT_TRUE(buffer.Delayed());
    EXPECT_TRUE(static_cast<bool>(buffer));
    EXPECT_EQ(buffer.GetIndex(), 2u);
    EXPECT_EQ(buffer.GetDataFormat(), eSerial_Json);
    EXPECT_EQ(&buffer.GetSource(), source.GetPointer());

    // no stream can parse them here: the failure passes on, the bytes stay
    EXPECT_SERIAL_ERROR(buffer.Update(), "unsupported format");
    EXPECT_TRUE(buffer.Delayed());

    buffer.Forget();
    EXPECT_FALSE(buffer.Delayed());
    EXPECT_EQ(buffer.GetIndex(), kNoItemIndex);
}
