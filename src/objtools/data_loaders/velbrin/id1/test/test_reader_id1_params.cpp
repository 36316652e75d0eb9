// The ID1 reader under parameters that are read once per process: SNP
// blobs not split off, and debug level 5. This binary sets them before
// anything reads them.

#include "id1_reader_fixture.hpp"

#include <corelib/vorn_param.hpp>

#include <string>

using namespace vorn_id1_test;

namespace vorn {
namespace objects {
// Declared here so that the descriptor types named in SetUp exist in this source file.
VORN_PARAM_DECL(bool, VELBRIN, SNP_SPLIT);
VORN_PARAM_DECL(int, VELBRIN, ID1_DEBUG);
} // namespace objects
} // namespace vorn

namespace {

// Googletest runs SetUp of a registered environment before the first test, which is early enough
// for values that are read once and then kept for the whole process.
class COnceReadParams : public ::testing::Environment
{
public:
    void SetUp(void) override
    {
        CParam<SVornParamDesc_VELBRIN_SNP_SPLIT>::SetDefault(false);
        CParam<SVornParamDesc_VELBRIN_ID1_DEBUG>::SetDefault(5);
    }
};

// Registration happens during static initialization, before the tests start running. Googletest
// takes ownership of the object, so nothing here deletes it; the pointer only gives the call a
// place to run.
const ::testing::Environment* const kParams =
    ::testing::AddGlobalTestEnvironment(new COnceReadParams);

// The text of the first post that holds the piece, or empty.
std::string PostWith(const CDiagCapture& capture, const std::string& piece)
{
    for (const vorn_test::SCaptured& p : capture.Posts()) {
        if (p.text.find(piece) != std::string::npos) {
            return p.text;
        }
    }
    return "";
}

} // namespace

// Checks that with splitting off a feature mask stays in the id of the main blob as its sub value.
// A mask of 5 gives sub=5, while a mask of 0 and no mask at all both give the plain id.
TEST_F(Id1ReaderTest, ExternalAnnotationsStayInTheMainBlobWhenNotSplit)
{
    // Stops the test if the parameter was read before SetUp changed it, since the expected ids
    // below hold only without splitting.
    ASSERT_FALSE(CProcessor::TrySNPSplit());
    struct {
        const char* fields;
        const char* expect;
    } cases[] = {
        {"extfeatmask 5", "Blob(4,1234,sub=5)/1183 state 0"},
        {"extfeatmask 0", "Blob(4,1234)/1183 state 0"},
        {"", "Blob(4,1234)/1183 state 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string fields = "suppress 0, withdrawn 0, confidential 0, blob-state 9";
        // The separator is added only with a field after it, so the empty case does not end in a
        // stray comma.
        if (*c.fields) {
            fields += std::string(", ") + c.fields;
        }
        std::string reply = BlobInfo(fields);
        // The handler captures the reply by reference; that works because the string is declared
        // before the server and so outlives it.
        CFakeId1Server server([&](int, int, const CID1server_request&) { return Back(reply); },
                              1, 1);
        CRef<CTestId1Reader> reader = Reader(server);
        // Each case takes a fresh result, so ids loaded for gi 5 in one case cannot answer the
        // next.
        CTestRequestResult& res = Fresh();
        EXPECT_EQ("", Failure([&] { reader->LoadGiBlob_ids(res, Id("gi|5")); }));
        EXPECT_EQ(c.expect, BlobIds(res, Id("gi|5")));
        Done(*reader);
    }
}

// Resolves one accession to a gi and checks that level 5 logs the whole request and the whole
// reply instead of the short notices.
TEST_F(Id1ReaderTest, DebugLevelFiveDumpsRequestAndReply)
{
    CFakeId1Server server([&](int, int, const CID1server_request&) { return Back("gotgi 5"); },
                          1, 1);
    CRef<CTestId1Reader> reader = Reader(server);
    CTestRequestResult& res = Fresh();
    CDiagCapture capture(eDiag_Info);
    EXPECT_EQ("", Failure([&] { reader->LoadSeq_idGi(res, Id("NM_000001.1")); }));
    Done(*reader);

    std::string sending = PostWith(capture, "Sending: ");
    // Position 0 means that the post starts with the reader's prefix. If no post matched, the text
    // is empty, find gives npos and the check fails.
    EXPECT_EQ(0u, sending.find("CId1Reader(")) << sending;
    EXPECT_NE(std::string::npos, sending.find("getgi")) << sending;
    EXPECT_NE(std::string::npos, sending.find("NM_000001")) << sending;
    EXPECT_EQ("...", sending.substr(sending.size() - 3)) << sending;

    std::string received = PostWith(capture, "Received: ");
    EXPECT_EQ(0u, received.find("CId1Reader(")) << received;
    EXPECT_NE(std::string::npos, received.find("gotgi 5")) << received;

    // The lower levels' lines come too; the short forms do not.
    EXPECT_NE("", PostWith(capture, "New connection: "));
    EXPECT_NE("", PostWith(capture, "Sent ID1server-request."));
    EXPECT_EQ("", PostWith(capture, "Sending ID1server-request"));
    EXPECT_EQ("", PostWith(capture, "Received ID1server-back."));
}
