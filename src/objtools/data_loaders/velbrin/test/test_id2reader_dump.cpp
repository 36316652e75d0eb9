// The debug level is read once per process, so it has a process of its own.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Blob.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>

#include "diag_test_util.hpp"

#include "bare_id2_reader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {


// The function must run while the capture object is alive. Posts are joined in order, each ended
// by a newline, so a test can search all of them as one text.
std::string Posted(const std::function<void()>& f)
{
    vorn_test::CDiagCapture capture(eDiag_Info);
    f();
    std::string text;
    for (const auto& post : capture.Posts()) {
        text += post.text + "\n";
    }
    return text;
}

} // namespace

TEST(Id2ReaderDump, RepliesAreSummarisedAtLevelFive)
{
    // Must come before the first call of GetDebugLevel, since a later change would not be seen.
    // The final 1 replaces a value inherited from the environment, and the ASSERT stops the test
    // if the level was already read.
    setenv("VELBRIN_ID2_DEBUG", "5", 1);
    ASSERT_EQ(5, CId2ReaderBase::GetDebugLevel());
    CRef<CBareId2Reader> reader(new CBareId2Reader);

    CID2_Reply reply;
    reply.SetSerial_number(3);
    CID2_Reply_Get_Blob& blob = reply.SetReply().SetGet_blob();
    blob.SetBlob_id().SetSat(4);
    blob.SetBlob_id().SetSat_key(9);
    CID2_Reply_Data& data = blob.SetData();
    // The sizes add up to 60 bytes. The largest chunk, 30, is neither first nor last, so a summary
    // that took either end as the maximum would fail.
    for (size_t n : {10, 30, 20}) {
        data.SetData().push_back(new std::vector<char>(n, 'x'));
    }
    std::string text = Posted([&] { reader->x_DumpReply(2, reply, "Received"); });
    EXPECT_EQ(0u, text.find("CId2Reader(2): Received: ")) << text;
    EXPECT_NE(std::string::npos, text.find("data {\n      }")) << text;
    EXPECT_NE(std::string::npos,
              text.find("Data: 60 bytes in 3 chunks with 30 bytes in chunk max")) << text;
    // The dump prints the data as empty and gives only its summary, yet the reply must still hold
    // its three chunks afterwards for whoever processes it next.
    EXPECT_EQ(3u, data.GetData().size());

    CID2_Reply bare;
    bare.SetSerial_number(4);
    bare.SetReply().SetEmpty();
    // A reply without blob data gets no summary, but the rest of it is still printed.
    text = Posted([&] { reader->x_DumpReply(0, bare, "Received"); });
    EXPECT_EQ(std::string::npos, text.find("Data: ")) << text;
    EXPECT_NE(std::string::npos, text.find("serial-number 4")) << text;

    CID2_Request_Packet packet;
    text = Posted([&] { reader->x_DumpPacket(0, packet, "Sending"); });
    EXPECT_EQ(0u, text.find("CId2Reader(0): Sending: ")) << text;
    EXPECT_NE(std::string::npos, text.find("...")) << text;
}
