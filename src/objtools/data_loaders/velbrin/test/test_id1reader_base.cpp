/*
 * Checks which loads the ID1 base reader settles itself and which it passes on to the protocol
 * calls of its subclass. A recording reader logs those calls and contacts no server. Finished
 * loads are kept in the shared request result, so asking again should add nothing to the log.
 * Stubs for external annotations and split blobs are built by processors that come from the
 * dispatcher, which the reader must be given first.
 */
#include <objtools/data_loaders/velbrin/id1reader_base.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>

#include "memory_blob_writer.hpp"
#include "request_fixture.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Records every protocol call; the state and version calls answer.
class CRecordingId1Reader : public CId1ReaderBase
{
public:
    // One connection is permitted, but the connection hooks below are empty, so nothing is opened.
    CRecordingId1Reader(void) { SetMaximumConnections(1); }

    bool LoadSeq_idSeq_ids(CReaderRequestResult&, const CSeq_id_Handle&) override
    {
        return false;
    }
    void GetBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) override
    {
        m_Calls.push_back("state " + blob_id.ToString());
        // Saving the answer in the result is what makes a second load of the same state stop
        // before this call. The version call below works alike.
        result.SetAndSaveBlobState(blob_id, 0);
    }
    void GetBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) override
    {
        m_Calls.push_back("version " + blob_id.ToString());
        result.SetAndSaveBlobVersion(blob_id, 1);
    }
    void GetBlob(CReaderRequestResult&, const CBlob_id& blob_id, int chunk_id) override
    {
        // Only the request is logged and no data is stored, which lets the chunk test see what
        // happens when nothing is delivered. A chunk id of -1 stands for the blob itself.
        m_Calls.push_back("blob " + blob_id.ToString() + "/" + std::to_string(chunk_id));
    }
    std::vector<std::string> m_Calls;

protected:
    void x_AddConnectionSlot(TConn) override {}
    void x_RemoveConnectionSlot(TConn) override {}
    void x_ConnectAtSlot(TConn) override {}
};

struct Id1ReaderBaseTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    // Must be declared after the dispatcher, data source and manager, because members are built in
    // order and the result is made from all three.
    CTestRequestResult result{*dispatcher, *manager, *ds};
    CRef<CRecordingId1Reader> reader{new CRecordingId1Reader};

    Id1ReaderBaseTest(void)
    {
        // Needed before any blob load, since the reader finds its processors through the
        // dispatcher.
        reader->SetDispatcher(dispatcher.GetPointer());
        result.SetLevel(1);
    }
};

} // namespace

TEST(Id1ReaderBaseSats, AnnotationSatellites)
{
    for (int sat : {10, 26}) {
        EXPECT_TRUE(CId1ReaderBase::IsAnnotSat(sat)) << sat;
    }
    for (int sat : {0, 4, 11, 25, 27}) {
        EXPECT_FALSE(CId1ReaderBase::IsAnnotSat(sat)) << sat;
    }
    EXPECT_EQ(10, CId1ReaderBase::GetAnnotSat(8));
    // Of the sub-sats tried, only 8 leads to satellite 10; the others, 0 included, lead to 26.
    for (int sub_sat : {1, 4, 16, 0}) {
        EXPECT_EQ(26, CId1ReaderBase::GetAnnotSat(sub_sat)) << sub_sat;
    }
}

TEST_F(Id1ReaderBaseTest, StateAndVersionAreAskedOnce)
{
    CBlob_id blob(4, 100);
    // Two rounds of two loads leave two log entries, not four.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(reader->LoadBlobState(result, blob));
        EXPECT_TRUE(reader->LoadBlobVersion(result, blob));
    }
    EXPECT_EQ((std::vector<std::string>{"state " + blob.ToString(),
                                        "version " + blob.ToString()}),
              reader->m_Calls);
}

TEST_F(Id1ReaderBaseTest, BlobLoadsGoToTheServerUnlessExternalAnnotations)
{
    // Satellite 26 holds annotations, but sub-sat 2 is not an external kind, so the satellite
    // alone does not keep a request from the server.
    CBlob_id plain(26, 7, 2);
    EXPECT_TRUE(reader->LoadBlob(result, plain));
    EXPECT_EQ(std::vector<std::string>{"blob " + plain.ToString() + "/-1"}, reader->m_Calls);

    // an external-annotation blob is never asked of the server: its stub
    // is made here
    for (const CBlob_id& annot : {CBlob_id(26, 7, 4), CBlob_id(10, 7, 8)}) {
        reader->m_Calls.clear();
        EXPECT_TRUE(reader->LoadBlob(result, annot));
        EXPECT_TRUE(reader->m_Calls.empty()) << annot.ToString();
        CLoadLockBlob blob(result, annot);
        ASSERT_TRUE(blob.IsLoaded()) << annot.ToString();
        // The stub has a chunk under the largest 32-bit signed id. It is there but not loaded, so
        // the annotations themselves are still to be fetched.
        EXPECT_FALSE(blob.GetTSE_LoadLock()->GetSplitInfo().GetChunk(2147483647).IsLoaded());
        // loaded once: a second load asks nothing either
        EXPECT_TRUE(reader->LoadBlob(result, annot));
        EXPECT_TRUE(reader->m_Calls.empty()) << annot.ToString();
    }
    // a registered processor of another kind is a bad cast
    struct CWrongKind : public CProcessor_ID2 {
        explicit CWrongKind(CReadDispatcher& d) : CProcessor_ID2(d) {}
        // Claims the external-annotation type while being an ID2 processor, so lookup by type
        // succeeds and the cast that follows fails.
        EType GetType(void) const override { return eType_ExtAnnot; }
    };
    dispatcher->InsertProcessor(CRef<CProcessor>(new CWrongKind(*dispatcher)));
    // Uses a blob id not loaded before; one of the ids above would return early and never reach
    // the processor.
    EXPECT_THROW(reader->LoadBlob(result, CBlob_id(26, 8, 1)), std::bad_cast);
}

TEST_F(Id1ReaderBaseTest, UndeliveredChunkIsReportedOnceAndCountedLoaded)
{
    // a split blob with one chunk, loaded through the ID2 kind
    CBlob_id blob(26, 7, 8);
    CRef<CID2S_Split_Info> split = FromText<CID2S_Split_Info>(
        "ID2S-Split-Info ::= { chunks { { id 5, content { seq-annot-place { bioseqs {"
        " gi 5 } } } } }, skeleton seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
        " seq-data iupacaa \"MKV\" } } }");
    // The split info is written as text for reading, then turned into binary ASN.1 to agree with
    // the format declared in the reply data below.
    std::string bytes = Serialize(*split, eSerial_AsnBinary);
    CID2_Reply_Data data;
    data.SetData_type(CID2_Reply_Data::eData_type_id2s_split_info);
    data.SetData_format(CID2_Reply_Data::eData_format_asn_binary);
    data.SetData_compression(CID2_Reply_Data::eData_compression_none);
    data.SetData().push_back(new std::vector<char>(bytes.begin(), bytes.end()));
    // GetProcessor returns the base type, and ProcessData belongs to the ID2 kind. Here too -1
    // means the blob itself, so its chunk 5 becomes known but stays unloaded.
    static_cast<const CProcessor_ID2&>(dispatcher->GetProcessor(CProcessor::eType_ID2))
        .ProcessData(result, blob, 0, -1, data);

    // Capturing starts after the split info is processed, so only posts made by LoadChunk are
    // counted.
    vorn_test::CDiagCapture capture;
    std::ostringstream text;
    blob.Dump(text);
    // In the first round GetBlob delivers nothing, so an error is posted and the chunk is marked
    // loaded. The second round then finds it loaded and neither asks nor posts again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(reader->LoadChunk(result, blob, 5));
    }
    EXPECT_EQ(std::vector<std::string>{"blob " + blob.ToString() + "/5"}, reader->m_Calls);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("ExtAnnot chunk is not loaded: " + text.str(), capture.Posted()[0].text);
    EXPECT_EQ(1415, capture.Posted()[0].err_code);
    EXPECT_EQ(1, capture.Posted()[0].err_subcode);
    EXPECT_EQ(eDiag_Error, capture.Posted()[0].severity);
}
