/*
 * These tests feed serialized ID1 replies, bare Seq-entries and stored records to the processor
 * kinds of the dispatcher, and one plain entry to the ID2 kind. They check the entry, state and
 * version that result, and the exact bytes that reach the in-memory writer. A stored record begins
 * with eight bytes, kind and magic, which ReadBack() uses to choose the processor for the rest.
 * Reading back needs a second request result with its own manager and data source, because the
 * first already has the blob loaded.
 */
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/id1/ID1server_back.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include "memory_blob_writer.hpp"
#include "request_fixture.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// FromText() gets the text with its type header, while Entry() cuts the header off for use inside
// a reply.
const char kEntry[] =
    "Seq-entry ::= seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
    " seq-data iupacaa \"MKV\" } }";

std::string BlobInfo(int state, int suppress, int withdrawn, int confidential)
{
    // The ids in this text are fixed, whatever blob a test passes to the processor. A negative
    // state is allowed: the version is its absolute value, so -5 gives 5.
    return "{ gi 5, sat 4, sat-key 100, satname \"x\", suppress " + std::to_string(suppress) +
        ", withdrawn " + std::to_string(withdrawn) + ", confidential " +
        std::to_string(confidential) + ", blob-state " + std::to_string(state) + " }";
}

CRef<CID1server_back> Reply(const std::string& text)
{
    return FromText<CID1server_back>("ID1server-back ::= " + text);
}

std::string Entry(void)
{
    // Drops the 14 characters of the type header and leaves the bare value, which can stand as a
    // member of another object.
    return std::string(kEntry).substr(std::string("Seq-entry ::= ").size());
}

// The dispatcher is shared with the second request result that some tests make, so records read
// back go through the same processors and writer.
struct ProcessorsTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CMemoryBlobWriter> writer{new CMemoryBlobWriter};
    CTestRequestResult result{*dispatcher, *manager, *ds};

    ProcessorsTest(void)
    {
        dispatcher->InsertWriter(0, CRef<CWriter>(writer.GetPointer()));
        result.SetLevel(1);
    }
    template<class T>
    const T& Kind(int type) const
    {
        // A cast to a reference throws when the number and the class do not match, so a wrong kind
        // number fails the test at once.
        return dynamic_cast<const T&>(dispatcher->GetProcessor(type));
    }
    const CProcessor_ID1& ID1(void) const { return Kind<CProcessor_ID1>(0); }
    const CProcessor_St_SE& StSE(void) const { return Kind<CProcessor_St_SE>(4); }

    bool HasGi5(CReaderRequestResult& r, const CBlob_id& blob)
    {
        // The request result is a parameter because the same check is made on the one that loaded
        // first and on the one that reads back.
        CLoadLockBlob lock(r, blob);
        return lock.IsLoaded() &&
            lock.GetTSE_LoadLock()->FindMatchingBioseq(CSeq_id_Handle::GetHandle(TGi(5)));
    }
    const std::string* Stored(const CBlob_id& blob)
    {
        // Uses find(), since operator[] would add an empty record and spoil later checks that
        // nothing was stored. The result is null when there is no record, so tests check it before
        // using it.
        auto it = writer->m_Stored.find(CMemoryBlobWriter::Key(blob, -1));
        return it == writer->m_Stored.end() ? nullptr : &it->second;
    }
    // Feeds a stored record back through the kind its tag names.
    void ReadBack(CReaderRequestResult& r, const CBlob_id& blob, const std::string& stored)
    {
        std::istringstream in(stored);
        // The two integers are read in stored order and leave the stream where ProcessStream()
        // expects it, right after the tag.
        int type = CReader::ReadInt(in);
        EXPECT_EQ(int(dispatcher->GetProcessor(type).GetMagic()), CReader::ReadInt(in));
        dispatcher->GetProcessor(type).ProcessStream(r, blob, -1, in);
    }
};

std::string Tag(int type, const char* tag)
{
    // Kind 4 with "StSE" gives 04 00 00 00 and then the letters E, S, t, S. Just the first byte of
    // the number is set, which is enough for kinds below 128.
    std::string s(4, '\0');
    s[0] = char(type);
    // the magic is stored as a little-endian integer
    for (int i = 3; i >= 0; --i) {
        s += tag[i];
    }
    return s;
}

} // namespace

TEST_F(ProcessorsTest, ID1RepliesGiveEntryAndState)
{
    struct {
        std::string reply;
        bool entry;
        // The version is -1 for replies without blob information. State and entry are separate
        // results: "error 1" and the withdrawn row both give 48, but the withdrawn one still has
        // its entry.
        int state, version;
    } cases[] = {
        {"error 1", false, 48, -1},
        {"error 2", false, 40, -1},
        {"error 10", false, 32, -1},
        {"gotseqentry " + Entry(), true, 0, -1},
        {"gotdeadseqentry " + Entry(), true, 4, -1},
        {"gotsewithinfo { blob-info " + BlobInfo(-5, 4, 0, 0) + " }", false, 37, 5},
        {"gotsewithinfo { blob-info " + BlobInfo(3, 1, 0, 1) + ", blob " + Entry() + " }",
         true, 42, 3},
        {"gotsewithinfo { blob-info " + BlobInfo(2, 0, 1, 0) + ", blob " + Entry() + " }",
         true, 48, 2},
    };
    for (const auto& c : cases) {
        CRef<CID1server_back> reply = Reply(c.reply);
        // One blob id serves all rows, because GetSeq_entry() is called directly and the blob is
        // not loaded in between.
        CProcessor_ID1::TSeqEntryInfo info = ID1().GetSeq_entry(result, CBlob_id(4, 1), *reply);
        EXPECT_EQ(c.entry, bool(info.first)) << c.reply;
        EXPECT_EQ(c.state, info.second) << c.reply;
        EXPECT_EQ(c.version, ID1().GetVersion(*reply)) << c.reply;
    }
}

TEST_F(ProcessorsTest, ID1ReplyFailures)
{
    // Must be set up before the calls, as the number of messages posted by all of them is checked
    // at the end.
    vorn_test::CDiagCapture capture;
    struct {
        const char* reply;
        // The code tells a connection failure, error 100, from a reply that cannot be used, so
        // both code and message are compared.
        CLoaderException::EErrCode code;
        const char* message;
    } cases[] = {
        {"error 100", CLoaderException::eConnectionFailed, "ID1server-back.error 100"},
        {"error 7", CLoaderException::eLoaderFailed,
         "CProcessor_ID1::GetSeq_entry: ID1server-back.error 7"},
        {"init NULL", CLoaderException::eLoaderFailed,
         "CProcessor_ID1::GetSeq_entry: bad ID1server-back type: 1"},
    };
    // blob information alone has a version but no entry to load
    CRef<CID1server_back> info = Reply("gotblobinfo " + BlobInfo(-7, 0, 0, 0));
    EXPECT_EQ(7, ID1().GetVersion(*info));
    EXPECT_THROW(ID1().GetSeq_entry(result, CBlob_id(4, 1), *info), CLoaderException);
    for (const auto& c : cases) {
        CRef<CID1server_back> reply = Reply(c.reply);
        try {
            ID1().GetSeq_entry(result, CBlob_id(4, 1), *reply);
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.reply;
        } catch (const CLoaderException& e) {
            EXPECT_EQ(c.code, e.GetErrCode()) << c.reply;
            EXPECT_EQ(c.message, e.GetMsg());
        }
    }
    // Of the four refused replies just error 7 posts a message. The assertion stops the test
    // before the first element of an empty list is used.
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("CId1Reader::GetMainBlob: ID1server-back.error 7", capture.Posted()[0].text);
    EXPECT_EQ(1414, capture.Posted()[0].err_code);
    EXPECT_EQ(1, capture.Posted()[0].err_subcode);
}

TEST_F(ProcessorsTest, BlobStateWithoutAbsoluteValueIsInvalid)
{
    for (const std::string& reply :
         {"gotblobinfo " + BlobInfo(INT_MIN, 0, 0, 0),
          "gotsewithinfo { blob-info " + BlobInfo(INT_MIN, 0, 0, 0) + " }"}) {
        // The version is the absolute value of the state, and that of INT_MIN, 2147483648, does
        // not fit in an int. Both replies can use the same blob, since neither may load it.
        CBlob_id blob(4, 2);
        std::istringstream in(Serialize(*Reply(reply), eSerial_AsnBinary));
        try {
            ID1().ProcessStream(result, blob, -1, in);
            ADD_FAILURE() << reply;
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eLoaderFailed, e.GetErrCode());
        }
        // The failure must come before anything is loaded or written, so the blob is unloaded and
        // the writer empty.
        CLoadLockBlob lock(result, blob);
        EXPECT_FALSE(lock.IsLoaded());
        EXPECT_TRUE(writer->m_Stored.empty());
    }
}

TEST_F(ProcessorsTest, ID1ReplyIsStoredAsReceivedAndReadBack)
{
    CBlob_id blob(4, 10);
    std::string bytes = Serialize(
        *Reply("gotsewithinfo { blob-info " + BlobInfo(9, 0, 0, 0) + ", blob " + Entry() + " }"),
        eSerial_AsnBinary);
    std::istringstream in(bytes);
    ID1().ProcessStream(result, blob, -1, in);
    EXPECT_TRUE(HasGi5(result, blob));
    // Blob-state 9 in the reply is the version. The state stays 0, as nothing is suppressed,
    // withdrawn or confidential.
    EXPECT_EQ(9, result.GetLoadedBlobVersion(blob).GetData());
    EXPECT_EQ(0, result.GetLoadedBlobState(blob).GetData());
    ASSERT_TRUE(Stored(blob));
    // The record is the tag and then the received bytes unchanged, so this also fails if the reply
    // is serialized anew in another way.
    EXPECT_EQ(Tag(0, "ID1r") + bytes, *Stored(blob));

    CRef<CDataSource> fresh_ds(new CDataSource);
    CRef<CVBInfoManager> fresh(new CVBInfoManager(100));
    CTestRequestResult again(*dispatcher, *fresh, *fresh_ds);
    ReadBack(again, blob, *Stored(blob));
    EXPECT_TRUE(HasGi5(again, blob));

    // a second reply for a loaded blob is refused
    std::istringstream twice(bytes);
    try {
        ID1().ProcessStream(result, blob, -1, twice);
        ADD_FAILURE();
    } catch (const CLoaderException& e) {
        EXPECT_EQ("CProcessor_ID1: double load of " + blob.ToString() + "/-1", e.GetMsg());
    }
}

TEST_F(ProcessorsTest, ErrorReplyLoadsEmptyBlobAndStoresNothing)
{
    CBlob_id blob(4, 11);
    std::istringstream in(Serialize(*Reply("error 1"), eSerial_AsnBinary));
    ID1().ProcessStream(result, blob, -1, in);
    CLoadLockBlob lock(result, blob);
    // Loaded here means that the answer is known, not that there is an entry: the state 48 says
    // what the server reported.
    EXPECT_TRUE(lock.IsLoaded());
    EXPECT_EQ(48, result.GetLoadedBlobState(blob).GetData());
    EXPECT_TRUE(writer->m_Stored.empty());
}

TEST_F(ProcessorsTest, BlobStateIsOneBerInteger)
{
    // The integers are two's complement in the fewest bytes: 128 needs 00 80, since 80 alone would
    // be -128, while -1 fits in ff. Literals with a null inside carry their length.
    struct {
        int state;
        std::string bytes;
    } cases[] = {
        {0, std::string("\x02\x01\x00", 3)},
        {32, "\x02\x01\x20"},
        {128, std::string("\x02\x02\x00\x80", 4)},
        {-1, "\x02\x01\xff"},
        {INT_MIN, std::string("\x02\x04\x80\x00\x00\x00", 6)},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        CProcessor_St_SE::WriteBlobState(out, c.state);
        EXPECT_EQ(c.bytes, out.str()) << c.state;
        // the byte stream stands right after the INTEGER
        std::istringstream in(c.bytes + "rest");
        // An entry follows the integer in a stored record, so reading ahead in the stream would
        // lose its first bytes.
        EXPECT_EQ(c.state, CProcessor_St_SE::ReadBlobState(in));
        std::string rest;
        in >> rest;
        EXPECT_EQ("rest", rest);
    }
    // In order: no bytes at all, a tag other than 02, a length of 5 that is more than an int
    // holds, and a length of 2 with one byte present.
    for (const std::string& bad : {std::string(""), std::string("\x04\x01\x00", 3),
                                   std::string("\x02\x05\x00\x00\x00\x00\x00", 7),
                                   std::string("\x02\x02\x01", 3)}) {
        std::istringstream in(bad);
        EXPECT_THROW(CProcessor_St_SE::ReadBlobState(in), CLoaderException);
    }
}

TEST_F(ProcessorsTest, SeqEntryIsStoredAsStateAndEntry)
{
    CBlob_id blob(4, 20);
    // The version must be set before the entry is processed, or the blob would load without being
    // stored.
    result.SetAndSaveBlobVersion(blob, 3);
    result.SetAndSaveBlobState(blob, 8);
    std::string bytes = Serialize(*FromText<CSeq_entry>(kEntry), eSerial_AsnBinary);
    std::istringstream in(bytes);
    // Kind 2 reads a bare entry but stores it as kind 4, with the state in front, so that the
    // state 8 set above is not lost.
    Kind<CProcessor_SE>(2).ProcessStream(result, blob, -1, in);
    EXPECT_TRUE(HasGi5(result, blob));
    ASSERT_TRUE(Stored(blob));
    EXPECT_EQ(Tag(4, "StSE") + "\x02\x01\x08" + bytes, *Stored(blob));

    CRef<CDataSource> fresh_ds(new CDataSource);
    CRef<CVBInfoManager> fresh(new CVBInfoManager(100));
    CTestRequestResult again(*dispatcher, *fresh, *fresh_ds);
    // The record holds the state but no version, so the version is given again here, while the
    // state checked below comes from the record.
    again.SetAndSaveBlobVersion(blob, 3);
    ReadBack(again, blob, *Stored(blob));
    EXPECT_TRUE(HasGi5(again, blob));
    EXPECT_EQ(8, again.GetLoadedBlobState(blob).GetData());
}

TEST_F(ProcessorsTest, SeqEntryOfUnknownVersionLoadsButIsNotStored)
{
    vorn_test::CDiagCapture capture;
    CBlob_id blob(4, 21);
    std::istringstream in(Serialize(*FromText<CSeq_entry>(kEntry), eSerial_AsnBinary));
    Kind<CProcessor_SE>(2).ProcessStream(result, blob, -1, in);
    // A missing version costs the stored record and one diagnostic, not the entry itself.
    EXPECT_TRUE(HasGi5(result, blob));
    EXPECT_TRUE(writer->m_Stored.empty());
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("CProcessor_SE::ProcessObjStream: blob version is not set",
              capture.Posted()[0].text);
    EXPECT_EQ(4, capture.Posted()[0].err_subcode);
}

TEST_F(ProcessorsTest, StoredNoDataStateReadsNothingMore)
{
    CBlob_id blob(4, 22);
    // what follows the INTEGER is not an entry: reading it would fail
    std::istringstream in(Tag(4, "StSE") + "\x02\x01\x20" + "junk");
    ReadBack(result, blob, in.str());
    CLoadLockBlob lock(result, blob);
    EXPECT_TRUE(lock.IsLoaded());
    EXPECT_FALSE(HasGi5(result, blob));
    EXPECT_EQ(32, result.GetLoadedBlobState(blob).GetData());
    ASSERT_TRUE(Stored(blob));
    // The new record ends after the state, at 11 bytes, and the junk is not copied.
    EXPECT_EQ(Tag(4, "StSE") + "\x02\x01\x20", *Stored(blob));
}

TEST_F(ProcessorsTest, SnpKindsWithoutTablesStoreThePlainForms)
{
    // ID1 with SNP parsing: no table, so the reply itself in "ID1r" form
    CBlob_id id1_blob(4, 30);
    std::string reply_bytes = Serialize(
        *Reply("gotsewithinfo { blob-info " + BlobInfo(1, 0, 0, 0) + ", blob " + Entry() + " }"),
        eSerial_AsnBinary);
    std::istringstream id1_in(reply_bytes);
    Kind<CProcessor_ID1_SNP>(1).ProcessStream(result, id1_blob, -1, id1_in);
    EXPECT_TRUE(HasGi5(result, id1_blob));
    ASSERT_TRUE(Stored(id1_blob));
    // Kind 1 read the reply, yet the tag says 0, so the record is later read by the plain ID1
    // kind.
    EXPECT_EQ(Tag(0, "ID1r") + reply_bytes, *Stored(id1_blob));

    // Seq-entry with SNP parsing: the entry written anew in "StSE" form
    CBlob_id se_blob(4, 31);
    // The version allows the entry to be stored, and the state is what is written in front of it,
    // here as 02 01 00.
    result.SetAndSaveBlobVersion(se_blob, 1);
    result.SetAndSaveBlobState(se_blob, 0);
    std::string entry_bytes = Serialize(*FromText<CSeq_entry>(kEntry), eSerial_AsnBinary);
    std::istringstream se_in(entry_bytes);
    Kind<CProcessor_SE_SNP>(3).ProcessStream(result, se_blob, -1, se_in);
    EXPECT_TRUE(HasGi5(result, se_blob));
    ASSERT_TRUE(Stored(se_blob));
    EXPECT_EQ(Tag(4, "StSE") + std::string("\x02\x01\x00", 3) + entry_bytes, *Stored(se_blob));
}

TEST_F(ProcessorsTest, TableSetFormRoundTrips)
{
    CBlob_id blob(4, 40);
    CRef<CSeq_entry> entry = FromText<CSeq_entry>(kEntry);
    // Empty on purpose: the form must also hold an entry without tables. It is written by a direct
    // call, since the parsing kinds choose the plain forms in that case.
    CTSE_SetObjectInfo none;
    Kind<CProcessor_St_SE_SNPT>(5).SaveSNPBlob(result, blob, -1, writer.GetPointer(), *entry, 2,
                                              none);
    ASSERT_TRUE(Stored(blob));
    // A copy, so the bytes stay the same whatever the writer does with its own record while they
    // are read back.
    std::string stored = *Stored(blob);
    // Eleven bytes are the eight of the tag and the three of state 2.
    EXPECT_EQ(Tag(5, "SEST") + "\x02\x01\x02", stored.substr(0, 11));

    CRef<CDataSource> fresh_ds(new CDataSource);
    CRef<CVBInfoManager> fresh(new CVBInfoManager(100));
    CTestRequestResult again(*dispatcher, *fresh, *fresh_ds);
    ReadBack(again, blob, stored);
    EXPECT_TRUE(HasGi5(again, blob));
    EXPECT_EQ(2, again.GetLoadedBlobState(blob).GetData());

    // a cut record fails instead of loading half an entry
    CRef<CDataSource> cut_ds(new CDataSource);
    CRef<CVBInfoManager> cut(new CVBInfoManager(100));
    CTestRequestResult cut_result(*dispatcher, *cut, *cut_ds);
    // The tag and the state are still whole, so the failure comes from the part behind them. The
    // kind of exception is left open.
    EXPECT_ANY_THROW(ReadBack(cut_result, blob, stored.substr(0, stored.size() - 3)));
    CLoadLockBlob lock(cut_result, blob);
    EXPECT_FALSE(lock.IsLoaded());
}

TEST_F(ProcessorsTest, PlainID2EntryWithoutRecompressionIsKeptAsItCame)
{
    // read once per process; every test of this binary runs on its own
    setenv("VELBRIN_CACHE_RECOMPRESS", "0", 1);
    CBlob_id blob(4, 50);
    std::string bytes = Serialize(*FromText<CSeq_entry>(kEntry), eSerial_AsnBinary);
    CID2_Reply_Data data;
    data.SetData_type(CID2_Reply_Data::eData_type_seq_entry);
    data.SetData_format(CID2_Reply_Data::eData_format_asn_binary);
    data.SetData_compression(CID2_Reply_Data::eData_compression_none);
    // Cut after five bytes, so the stored entry is right just when the two strings are joined
    // again.
    data.SetData().push_back(new std::vector<char>(bytes.begin(), bytes.begin() + 5));
    data.SetData().push_back(new std::vector<char>(bytes.begin() + 5, bytes.end()));
    // No version has been set, and the data are stored all the same, unlike a bare entry given to
    // kind 2.
    Kind<CProcessor_ID2>(6).ProcessData(result, blob, 0, -1, data);
    ASSERT_TRUE(Stored(blob));
    // The ID2 wrapper is gone: the record has the kind 4 form, with state 0 and the joined bytes
    // of the entry.
    EXPECT_EQ(Tag(4, "StSE") + std::string("\x02\x01\x00", 3) + bytes, *Stored(blob));

    CRef<CDataSource> fresh_ds(new CDataSource);
    CRef<CVBInfoManager> fresh(new CVBInfoManager(100));
    CTestRequestResult again(*dispatcher, *fresh, *fresh_ds);
    again.SetAndSaveBlobVersion(blob, 1);
    ReadBack(again, blob, *Stored(blob));
    EXPECT_TRUE(HasGi5(again, blob));
}
