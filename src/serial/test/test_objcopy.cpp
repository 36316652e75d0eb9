// The stream copier: whole objects, failures, byte blocks.

#include "serial_test_util.hpp"

using namespace vorn;
using namespace vorn_test;

TEST(ObjectStreamCopier, CopiesAnObjectAndLeavesTheStacksEmpty)
{
    CLogIStream in;
    // The input hands these out in member order, one per member of the point.
    for (const char* t : {"1", "2", "tag"}) in.Add(t);
    CLogOStream out;
    CObjectStreamCopier copier(in, out);
    copier.Copy(CObjectTypeInfo(GetPointTypeInfo()));
    // The class is announced once, then each member is written in order with the value that was
    // read for it.
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{
        "CopyClass Point", "WriteInt4 1", "WriteInt4 2", "WriteString tag"}));
    EXPECT_TRUE(in.StackIsEmpty());
    EXPECT_TRUE(out.StackIsEmpty());
}

TEST(ObjectStreamCopier, FailureMarksTheOutputAndUnwindsBothStacks)
{
    CLogIStream in;
    // One value feeds the first member. The read for the next one runs out of data in the middle
    // of the class, while frames are still on both stacks.
    in.Add("1");           // y and label missing
    CLogOStream out;
    CObjectStreamCopier copier(in, out);
    try {
        copier.Copy(GetPointTypeInfo(), CObjectStreamCopier::eNoFileHeader);
        ADD_FAILURE() << "no exception";
    } catch (const CSerialException& e) {
        // the failure itself, with the copied type's frame added
        EXPECT_NE(std::string(e.what()).find("end of data"), std::string::npos) << e.what();
        EXPECT_NE(e.GetMsg().find("Point"), std::string::npos) << e.GetMsg();
    }
    EXPECT_TRUE(in.StackIsEmpty());
    EXPECT_TRUE(out.StackIsEmpty());
    EXPECT_NE(out.GetFailFlags() & CObjectOStream::fInvalidData, 0u);
}

TEST(ObjectStreamCopier, ByteBlocksOfKnownAndUnknownLength)
{
    struct SCase { size_t size; bool announce; };
    const SCase cases[] = { {4096, false}, {0, false}, {5000, true}, {0, true} };
    for (const SCase& c : cases) {
        CLogIStream in;
        // Has to be set before the copy starts, as it decides whether the input tells the length
        // in advance.
        in.m_AnnounceLength = c.announce;
        in.Add(std::string(c.size, 'b'));
        CLogOStream out;
        CObjectStreamCopier copier(in, out);
        copier.CopyByteBlock();
        ASSERT_FALSE(out.m_Log.empty());
        // The full size is expected here even when the input did not announce it, so the copier
        // must know the total before it begins the output block.
        EXPECT_EQ(out.m_Log.front(), "BeginBytes " + std::to_string(c.size));
        EXPECT_EQ(out.m_Log.back(), "EndBytes");
        size_t written = 0;
        for (const std::string& line : out.m_Log) {
            // The prefix is 11 characters long and the rest of the line is data. Summing over the
            // lines allows the block to arrive in several pieces.
            if (line.compare(0, 11, "WriteBytes ") == 0) written += line.size() - 11;
        }
        EXPECT_EQ(written, c.size) << c.size << (c.announce ? " known" : " unknown");
    }
}
