/*
 * Checks how the ID2 base reader translates between protocol messages and the loader's own terms.
 * Errors become flag bits on two paths, x_GetError for processing and x_GetMessageError for the
 * blob state, and each path has its own side effect. Blob ids are converted in both directions,
 * and requests are filled in with ids and with blobs to leave out. The tests call these steps
 * directly and exchange no packets; the request result gathers retry delays and supplies the
 * loaded blobs.
 */
#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include "request_fixture.hpp"

#include "bare_id2_reader.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {


// Lets a test name the loaded blobs without loading any. The id asked about is ignored, and the
// caller's list is replaced, not added to.
class CLoadedBlobsResult : public CTestRequestResult
{
public:
    using CTestRequestResult::CTestRequestResult;
    void GetLoadedBlob_ids(const CSeq_id_Handle&, std::vector<CBlob_id>& ids) const override
    {
        ids = m_Loaded;
    }
    std::vector<CBlob_id> m_Loaded;
};

// A null message or a negative delay leaves the optional field unset, which is not the same as an
// empty text or a delay of 0.
CRef<CID2_Error> Error(int severity, const char* message = nullptr, int retry = -1)
{
    CRef<CID2_Error> e(new CID2_Error);
    e->SetSeverity(CID2_Error::TSeverity(severity));
    if (message) {
        e->SetMessage(message);
    }
    if (retry >= 0) {
        e->SetRetry_delay(retry);
    }
    return e;
}

struct Id2ReaderBaseTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(10)};
    // Built from the three members above, so it must stay below them.
    CLoadedBlobsResult result{*dispatcher, *manager, *ds};
    CRef<CBareId2Reader> reader{new CBareId2Reader};
};

} // namespace

TEST_F(Id2ReaderBaseTest, ErrorFlagsOnBothPaths)
{
    typedef CId2ReaderBase R;
    // Words are matched whatever their case and only matter for some severities. For warnings and
    // severity 6 they refine the blob state alone; for severity 3 "timed" followed by "out" adds a
    // flag to processing alone, and the reverse order adds none. The two spellings superseded and
    // superceded lead to different flags, and "removed and superseded" sets both. Severities 0 and
    // 9 give nothing.
    struct {
        int severity;
        const char* message;
        int processing, blob_state;
    } cases[] = {
        {1, "entry is OBSOLETE", R::fError_warning, R::fError_warning | R::fError_dead},
        {1, "superseded", R::fError_warning, R::fError_warning | R::fError_suppressed_temp},
        {1, "superceded", R::fError_warning, R::fError_warning | R::fError_suppressed},
        {1, "removed and superseded", R::fError_warning,
         R::fError_warning | R::fError_suppressed | R::fError_suppressed_temp},
        {2, nullptr, R::fError_failed_command, R::fError_failed_command},
        {3, "Timed OUT", R::fError_failed_connection | R::fError_timed_out,
         R::fError_failed_connection},
        {3, "out before timed", R::fError_failed_connection, R::fError_failed_connection},
        {3, "reset", R::fError_failed_connection, R::fError_failed_connection},
        {4, nullptr, R::fError_failed_connection, R::fError_failed_connection},
        {5, nullptr, R::fError_no_data, R::fError_no_data},
        {6, "withdrawn", R::fError_no_data, R::fError_no_data | R::fError_withdrawn},
        {6, "private", R::fError_no_data, R::fError_no_data | R::fError_restricted},
        {6, nullptr, R::fError_no_data, R::fError_no_data | R::fError_restricted},
        {8, nullptr, R::fError_failed_command, R::fError_failed_command},
        {0, nullptr, 0, 0},
        {9, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        CRef<CID2_Error> e = Error(c.severity, c.message);
        // The message may be null, and a std::string must not be built from a null pointer.
        std::string label = std::to_string(c.severity) + (c.message ? c.message : "");
        EXPECT_EQ(c.processing, reader->x_GetError(result, *e)) << label;
        EXPECT_EQ(c.blob_state, reader->x_GetMessageError(*e)) << label;
    }
    // None of the errors in the table was of severity 7 or carried a delay, so both totals are
    // still zero.
    EXPECT_EQ(0, reader->Unsupported());
    EXPECT_EQ(0.0, result.GetRetryDelay());
}

TEST_F(Id2ReaderBaseTest, RepliesUnsupportedRequestsAndRetryDelays)
{
    CID2_Reply none;
    EXPECT_EQ(0, reader->x_GetError(result, none));
    EXPECT_EQ(0, reader->x_GetMessageError(none));

    CID2_Reply two;
    two.SetError().push_back(Error(1));
    two.SetError().push_back(Error(5, nullptr, 3));
    // Severity 12 adds no flag, but its delay still counts: 3 + 2 gives the 5.0 checked below.
    two.SetError().push_back(Error(12, nullptr, 2));
    int both = CId2ReaderBase::fError_warning | CId2ReaderBase::fError_no_data;
    EXPECT_EQ(both, reader->x_GetError(result, two));
    EXPECT_EQ(5.0, result.GetRetryDelay());
    EXPECT_EQ(both, reader->x_GetMessageError(two));
    // The blob-state path leaves delays alone; had it added them too, the total would now be 10.
    EXPECT_EQ(5.0, result.GetRetryDelay());

    // Severity 7 fails the command and also counts one unsupported request; the warning after it
    // leaves the count at 1.
    EXPECT_EQ(CId2ReaderBase::fError_failed_command, reader->x_GetMessageError(*Error(7)));
    EXPECT_EQ(1, reader->Unsupported());
    EXPECT_EQ(CId2ReaderBase::fError_warning, reader->x_GetMessageError(*Error(1)));
    EXPECT_EQ(1, reader->Unsupported());
}

TEST_F(Id2ReaderBaseTest, BlobIdsBothWays)
{
    CID2_Blob_Id id2;
    id2.SetSat(4);
    id2.SetSat_key(77);
    id2.SetVersion(9);
    // An unset sub-sat is read as 0, and the version is not part of a CBlob_id.
    CBlob_id blob = CId2ReaderBase::GetBlobId(id2);
    EXPECT_EQ(4, blob.GetSat());
    EXPECT_EQ(0, blob.GetSubSat());
    EXPECT_EQ(77, blob.GetSatKey());

    reader->x_SetResolve(id2, CBlob_id(5, 88, 8));
    EXPECT_EQ(5, id2.GetSat());
    EXPECT_EQ(8, int(id2.GetSub_sat()));
    EXPECT_EQ(88, id2.GetSat_key());
    // Only sat, sub-sat and key are overwritten, so a message that is used again keeps its earlier
    // version.
    EXPECT_EQ(9, id2.GetVersion());

    CID2_Blob_Id no_key;
    no_key.SetSat(4);
    // A missing key is an error and is not taken as 0, which would name another blob.
    EXPECT_THROW(CId2ReaderBase::GetBlobId(no_key), CException);

    CID2_Request_Get_Blob_Id request;
    CSeq_id gi;
    gi.SetGi(12);
    reader->x_SetResolve(request, gi);
    EXPECT_TRUE(request.GetSeq_id().GetSeq_id().GetSeq_id().Equals(gi));
    // The request holds its own copy, so the caller's id, here a local variable, need not outlive
    // it.
    EXPECT_NE(&gi, &request.GetSeq_id().GetSeq_id().GetSeq_id());
    EXPECT_TRUE(request.IsSetExternal());
    EXPECT_FALSE(request.IsSetSources());
}

TEST_F(Id2ReaderBaseTest, ExcludedBlobsAreThoseLoaded)
{
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(TGi(12));
    CID2_Request_Get_Blob_Info request;
    reader->x_SetExclude_blobs(request, id, result);
    // With no loaded blobs the resolve part is not even created, so the request stays as it was.
    EXPECT_FALSE(request.GetBlob_id().IsResolve());

    result.m_Loaded = {CBlob_id(4, 1), CBlob_id(4, 2, 10)};
    reader->x_SetExclude_blobs(request, id, result);
    const auto& exclude = request.GetBlob_id().GetResolve().GetExclude_blobs();
    // The blobs are listed in the order of m_Loaded, each with its key and sub-sat.
    ASSERT_EQ(2u, exclude.size());
    EXPECT_EQ(1, exclude.front()->GetSat_key());
    EXPECT_EQ(10, int(exclude.back()->GetSub_sat()));
    // Holds only while the environment does not set a debug level for this process.
    EXPECT_EQ(0, CId2ReaderBase::GetDebugLevel());
}
