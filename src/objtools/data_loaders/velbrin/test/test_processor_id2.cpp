/*
 * These tests turn ASN.1 text into ID2 reply data, hand them to CProcessor_ID2 and check what is
 * loaded, what is stored and which message a refused reply gives. Reply() serializes, compresses
 * and cuts up an object, ProcessData() takes the result, and the blob is then looked at through a
 * load lock and through the records kept by the in-memory writer. Within one test the request
 * result and the writer are shared, so cases that must not meet use different sat-keys. Stored
 * records are read back with a fresh data source, manager and request result, where the blob is
 * not loaded yet.
 */
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/compress/zlib.hpp>

#include "memory_blob_writer.hpp"
#include "request_fixture.hpp"
#include "scripted_reader.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// HasGi5() looks for this gi, so the id has to stay 5 here and in the skeleton of kSplit.
const char kEntry[] =
    "Seq-entry ::= seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
    " seq-data iupacaa \"MKV\" } }";
// The skeleton makes gi 5 available before any chunk is loaded. Chunk id 2 is the number the tests
// later pass to ProcessData() and IsLoadedChunk().
const char kSplit[] =
    "ID2S-Split-Info ::= { chunks { { id 2, content { seq-annot-place { bioseqs {"
    " gi 5 } } } } }, skeleton seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
    " seq-data iupacaa \"MKV\" } } }";
// The same split information without its skeleton, which ProcessData() accepts when a Seq-entry is
// passed beside it as the last argument.
const char kSplitNoSkeleton[] =
    "ID2S-Split-Info ::= { chunks { { id 2, content { seq-annot-place { bioseqs {"
    " gi 5 } } } } } }";
// Holds an empty alignment annotation for gi 5, the sequence that chunk 2 of kSplit announces.
const char kChunk[] = "ID2S-Chunk ::= { data { { id gi 5, annots { { data align { } } } } } }";

std::string Zlib(const std::string& data)
{
    CZipCompression z;
    // The estimate gives the room to compress into, and n, the length really written, cuts the
    // string afterwards. Without the cut the padding would become part of the data.
    std::string out(z.EstimateCompressionBufferSize(data.size()), '\0');
    size_t n = 0;
    EXPECT_TRUE(z.CompressBuffer(data.data(), data.size(), &out[0], out.size(), &n));
    out.resize(n);
    return out;
}

std::string BE4(Uint4 v)
{
    std::string s(4, '\0');
    // Most significant byte first: for 0x0102 the shifts 24, 16, 8 and 0 give 00 00 01 02.
    for (int i = 0; i < 4; ++i) {
        s[i] = char(v >> (24 - 8 * i));
    }
    return s;
}

std::string Framed(const std::string& data)
{
    std::string block = Zlib(data);
    // One frame is the four-byte mark, the compressed length, the uncompressed length and the zlib
    // data. The explicit length 4 keeps the null in the mark, which a string made from the bare
    // literal would lose.
    return std::string("ZIP\0", 4) + BE4(Uint4(block.size())) + BE4(Uint4(data.size())) + block;
}

// Reply data of the object in the given header, cut into 7-byte octet
// strings with an empty one between, so that reads cross their borders.
CRef<CID2_Reply_Data> Reply(const CSerialObject& obj, int type, int format, int compression,
                            ESerialDataFormat as = eSerial_None)
{
    // Indexed by the data format number, so a format above 2 must come with an explicit
    // serialization in the last argument, or the lookup would run past the table.
    static const ESerialDataFormat formats[] = {eSerial_AsnBinary, eSerial_AsnText, eSerial_Xml};
    std::string bytes = Serialize(obj, as != eSerial_None ? as : formats[format]);
    // A compression number other than 1 or 2 leaves the bytes as they are while the header still
    // carries it. That is how a reply with the unknown compression 3 is made.
    if (compression == 1) {
        bytes = Zlib(bytes);
    } else if (compression == 2) {
        bytes = Framed(bytes);
    }
    CRef<CID2_Reply_Data> data(new CID2_Reply_Data);
    data->SetData_type(CID2_Reply_Data::TData_type(type));
    data->SetData_format(CID2_Reply_Data::TData_format(format));
    data->SetData_compression(CID2_Reply_Data::TData_compression(compression));
    // The last piece is clipped to what is left: 16 bytes give strings of 7, 0, 7, 0, 2 and 0
    // bytes.
    for (size_t i = 0; i < bytes.size(); i += 7) {
        data->SetData().push_back(new std::vector<char>(bytes.begin() + i,
                                                        bytes.begin() + std::min(i + 7, bytes.size())));
        data->SetData().push_back(new std::vector<char>);
    }
    return data;
}

// A new fixture is built for each test, so blobs loaded and records stored by one test are not
// seen by the next.
struct ProcessorID2Test : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CMemoryBlobWriter> writer{new CMemoryBlobWriter};
    // Built from the members above, so it has to be declared after them. Destruction runs the
    // other way: the result goes first, then the manager, then the data source.
    CTestRequestResult result{*dispatcher, *manager, *ds};

    ProcessorID2Test(void)
    {
        dispatcher->InsertWriter(0, CRef<CWriter>(writer.GetPointer()));
        result.SetLevel(1);
    }
    const CProcessor_ID2& ID2(void) const
    {
        // The cast is unchecked and relies on the dispatcher keeping CProcessor_ID2 under number
        // 6.
        return static_cast<const CProcessor_ID2&>(dispatcher->GetProcessor(6));
    }
    std::string Failure(const std::function<void()>& f)
    {
        // Gives the message of the exception, or an empty string when nothing was thrown, so a
        // comparison with a message also fails if the call succeeds. Exceptions not derived from
        // CException pass through to the test framework.
        try {
            f();
        } catch (const CException& e) {
            return e.GetMsg();
        }
        return "";
    }
    bool HasGi5(const CBlob_id& blob)
    {
        CLoadLockBlob lock(result, blob);
        // The loaded check comes first, so the entry is not asked for while there is none.
        return lock.IsLoaded() &&
            lock.GetTSE_LoadLock()->FindMatchingBioseq(CSeq_id_Handle::GetHandle(TGi(5)));
    }
};

} // namespace

TEST_F(ProcessorID2Test, EntriesInEveryFormatAndCompression)
{
    CRef<CSeq_entry> entry = FromText<CSeq_entry>(kEntry);
    int sat_key = 100;
    for (int format : {0, 1, 2}) {
        for (int compression : {0, 1, 2}) {
            if (format == 2 && compression == 1) {
                continue;   // the legacy header, read as framed binary
            }
            // The eight combinations use sat-keys 101 to 108, because a second main reply for one
            // blob is refused as a double load.
            CBlob_id blob(4, ++sat_key);
            CRef<CID2_Reply_Data> data = Reply(*entry, 0, format, compression);
            ID2().ProcessData(result, blob, 8, -1, *data);
            EXPECT_TRUE(HasGi5(blob)) << format << "/" << compression;
            EXPECT_EQ(8, result.GetLoadedBlobState(blob).GetData());
            // stored recompressed as state and reply data
            const std::string& stored = writer->m_Stored[CMemoryBlobWriter::Key(blob, -1)];
            ASSERT_GT(stored.size(), 11u);
            // The kind number 6 and the magic take four bytes each, then state 8 follows as the
            // BER integer 02 01 08.
            EXPECT_EQ(std::string("\x06\x00\x00\x00\x73\x32\x44\x49\x02\x01\x08", 11),
                      stored.substr(0, 11));
            EXPECT_EQ(compression, int(data->GetData_compression())) << "caller's data kept";
            // XML is kept as it came: compressed, it would read as the legacy header
            {
                // Skips the eight bytes of kind and magic. State and reply data are then read in
                // turn from one object stream, in the order they were written.
                std::istringstream in(stored.substr(8));
                std::unique_ptr<CObjectIStream> os(CObjectIStream::Open(eSerial_AsnBinary, in));
                EXPECT_EQ(8, os->ReadInt4());
                CID2_Reply_Data kept;
                os->Read(&kept, kept.GetThisTypeInfo());
                // Data that came compressed keep their compression, and uncompressed binary or
                // text becomes 1: format 1 with compression 0 is expected as 1, format 2 with
                // compression 0 stays 0.
                int expected = compression != 0 ? compression : format == 2 ? 0 : 1;
                EXPECT_EQ(expected, int(kept.GetData_compression()))
                    << format << "/" << compression;
            }
            // and read back by the kind that wrote it
            // the manager's locks go before the data source they point into
            CRef<CDataSource> fresh_ds(new CDataSource);
            CRef<CVBInfoManager> fresh(new CVBInfoManager(100));
            CTestRequestResult again(*dispatcher, *fresh, *fresh_ds);
            std::istringstream in(stored);
            // Kind and magic must be taken off the stream first, since ProcessStream() starts at
            // the state.
            EXPECT_EQ(6, CReader::ReadInt(in));
            EXPECT_EQ(int(ID2().GetMagic()), CReader::ReadInt(in));
            ID2().ProcessStream(again, blob, -1, in);
            CLoadLockBlob back(again, blob);
            EXPECT_TRUE(back.IsLoaded());
        }
    }
}

TEST_F(ProcessorID2Test, HeaderChecks)
{
    CRef<CSeq_entry> entry = FromText<CSeq_entry>(kEntry);
    CRef<CID2S_Chunk> chunk = FromText<CID2S_Chunk>(kChunk);
    CRef<CID2S_Split_Info> split = FromText<CID2S_Split_Info>(kSplit);
    CRef<CID2_Reply_Data> plain = Reply(*entry, 0, 0, 0);
    struct {
        CRef<CID2_Reply_Data> data;
        // Chunk -1 means the main reply. The second row breaks two rules at once, chunk 5 and
        // split version 2, and expects the split message, so the version is tested before the
        // chunk.
        int chunk, split_version;
        const char* failure;
    } cases[] = {
        {plain, 5, 0, "CProcessor_ID2: plain Seq-entry in chunk reply"},
        {plain, 5, 2, "CProcessor_ID2: plain Seq-entry with extra ID2S-Split-Info"},
        {Reply(*entry, 1, 0, 0), -1, 0, "CProcessor_ID2: invalid data type: 1"},
        {Reply(*chunk, 3, 0, 0), -1, 0, "CProcessor_ID2: ID2S-Chunk in main reply"},
        {Reply(*split, 2, 0, 0), 4, 0, "CProcessor_ID2: plain ID2S-Split-Info in non-main reply"},
        {Reply(*entry, 0, 0, 3), -1, 0, "CId2Reader::x_ReadData(): unknown data compression"},
        {Reply(*entry, 0, 3, 0, eSerial_AsnBinary), -1, 0,
         "CId2Reader::x_ReadData(): unknown data format"},
    };
    int sat_key = 200;
    for (const auto& c : cases) {
        CBlob_id blob(4, ++sat_key);
        EXPECT_EQ(c.failure, Failure([&] {
            ID2().ProcessData(result, blob, 0, c.chunk, *c.data, c.split_version);
        }));
        // A refused reply must leave the blob unloaded, not half filled.
        CLoadLockBlob lock(result, blob);
        EXPECT_FALSE(lock.IsLoaded()) << c.failure;
    }
    // a chunk before its blob's split information has nowhere to go
    CBlob_id unloaded(4, 298);
    EXPECT_EQ("CProcessor_ID2: chunk 2 of unloaded blob " + unloaded.ToString(),
              Failure([&] { ID2().ProcessData(result, unloaded, 0, 2, *Reply(*chunk, 3, 0, 0)); }));
    // the message names what the data hold, not what was asked for
    CSeq_entry wrong;
    size_t size = 0;
    EXPECT_EQ("CId2Reader::x_ReadData(): unexpected ID2S-Split-Info", Failure([&] {
        CProcessor_ID2::x_ReadData(*Reply(*split, 2, 0, 0),
                                   CObjectInfo(&wrong, wrong.GetThisTypeInfo()), size);
    }));
    CBlob_id twice(4, 299);
    // This first load stands outside Failure(), so an exception here fails the test instead of
    // being taken for the expected one.
    ID2().ProcessData(result, twice, 0, -1, *plain);
    EXPECT_EQ("CProcessor_ID2: double load of " + twice.ToString() + "/-1",
              Failure([&] { ID2().ProcessData(result, twice, 0, -1, *plain); }));
}

TEST_F(ProcessorID2Test, SplitEntriesAndTheirChunks)
{
    CRef<CID2S_Split_Info> split = FromText<CID2S_Split_Info>(kSplit);
    CRef<CID2S_Chunk> chunk = FromText<CID2S_Chunk>(kChunk);
    CBlob_id blob(4, 300);
    ID2().ProcessData(result, blob, 0, -1, *Reply(*split, 2, 0, 1), 7);
    // No chunk has been loaded yet: gi 5 comes from the skeleton inside the split information.
    EXPECT_TRUE(HasGi5(blob));
    {
        // The block ends this lock before the chunk of the same blob is processed.
        CLoadLockBlob lock(result, blob);
        EXPECT_EQ(7, lock.GetSplitInfo().GetSplitVersion());
        EXPECT_FALSE(lock.IsLoadedChunk(2));
    }
    // the stored split form: tag, state 0, split version 7, the reply data
    const std::string& stored = writer->m_Stored[CMemoryBlobWriter::Key(blob, -1)];
    // The length 14 must be given, since a string made from the bare literal would end at the
    // first null, after one byte.
    EXPECT_EQ(std::string("\x09\x00\x00\x00\x70\x73\x32\x49\x02\x01\x00\x02\x01\x07", 14),
              stored.substr(0, 14));

    ID2().ProcessData(result, blob, 0, 2, *Reply(*chunk, 3, 0, 2));
    CLoadLockBlob lock(result, blob);
    EXPECT_TRUE(lock.IsLoadedChunk(2));
    // A chunk gets a record of its own, under the blob and the chunk number, beside the main one.
    EXPECT_EQ(1u, writer->m_Stored.count(CMemoryBlobWriter::Key(blob, 2)));

    // a separate skeleton is stored beside the split info
    CBlob_id with_skel(4, 301);
    CRef<CID2S_Split_Info> bare = FromText<CID2S_Split_Info>(kSplitNoSkeleton);
    CRef<CSeq_entry> entry = FromText<CSeq_entry>(kEntry);
    // The refusal must leave the blob unloaded, because the same blob is loaded with its skeleton
    // just below.
    EXPECT_EQ("CProcessor_ID2: ID2S-Split-Info without skeleton Seq-entry",
              Failure([&] { ID2().ProcessData(result, with_skel, 0, -1, *Reply(*bare, 2, 0, 0)); }));
    CRef<CID2_Reply_Data> skel = Reply(*entry, 0, 0, 0);
    ID2().ProcessData(result, with_skel, 0, -1, *Reply(*bare, 2, 0, 0), 3, skel.GetPointer());
    EXPECT_TRUE(HasGi5(with_skel));
    // Kind 7 marks the form with a separate skeleton, where the split information that brought its
    // own was stored as kind 9.
    EXPECT_EQ(std::string("\x07\x00\x00\x00", 4),
              writer->m_Stored[CMemoryBlobWriter::Key(with_skel, -1)].substr(0, 4));
}

TEST_F(ProcessorID2Test, LegacyHeadersAreReadAsFramedBinary)
{
    // XML with gzip stands for framed binary data, with chunk types one lower
    CRef<CID2S_Chunk> chunk = FromText<CID2S_Chunk>(kChunk);
    // The bytes are made as framed binary and then just the header is changed. Asking Reply() for
    // format 2 and compression 1 would produce real XML instead.
    CRef<CID2_Reply_Data> legacy = Reply(*chunk, 2, 0, 2);
    legacy->SetData_format(CID2_Reply_Data::eData_format_xml);
    legacy->SetData_compression(CID2_Reply_Data::eData_compression_gzip);
    CID2S_Chunk read;
    size_t size = 0;
    CProcessor_ID2::x_ReadData(*legacy, CObjectInfo(&read, read.GetThisTypeInfo()), size);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(Serialize(*chunk, eSerial_AsnText), Serialize(read, eSerial_AsnText));

    // the same data handed over as a chunk take the chunk branch
    CRef<CID2S_Split_Info> split = FromText<CID2S_Split_Info>(kSplit);
    CBlob_id blob(4, 400);
    ID2().ProcessData(result, blob, 0, -1, *Reply(*split, 2, 0, 0));
    // Type 2 is otherwise split information, which is refused for a chunk number, so success here
    // shows that the type was taken as one higher.
    ID2().ProcessData(result, blob, 0, 2, *legacy);
    CLoadLockBlob lock(result, blob);
    EXPECT_TRUE(lock.IsLoadedChunk(2));
    // Reading the header in the legacy way must not change the caller's object.
    EXPECT_EQ(CID2_Reply_Data::eData_format_xml, legacy->GetData_format());
    EXPECT_EQ(2, int(legacy->GetData_type()));

    std::ostringstream text;
    CProcessor_ID2::DumpDataAsText(*legacy, text);
    EXPECT_EQ(Serialize(*chunk, eSerial_AsnText), text.str());
}

TEST_F(ProcessorID2Test, DecompressedSizeIsBounded)
{
    // a Bioseq whose unknown member, skipped as it is read, expands past
    // the bound from about a quarter of a megabyte of zlib
    Uint4 length = Uint4(CProcessor_ID2::kMaxDecompressedSize + 1024);
    // The outer length is 6 more than the inner one, to cover the inner header: two bytes of tag
    // and length form, and four of length.
    std::string bytes = std::string("\xA0\x80\x30\x80\xB4\x84", 6) + BE4(length + 6) +
        std::string("\x04\x84", 2) + BE4(length);
    bytes.resize(bytes.size() + length, '\0');
    std::string packed = Zlib(bytes);
    // clear() alone may keep the memory, so the large buffer is also asked to shrink before the
    // data are expanded again.
    bytes.clear();
    bytes.shrink_to_fit();
    CRef<CID2_Reply_Data> bomb(new CID2_Reply_Data);
    bomb->SetData_type(CID2_Reply_Data::eData_type_seq_entry);
    bomb->SetData_format(CID2_Reply_Data::eData_format_asn_binary);
    bomb->SetData_compression(CID2_Reply_Data::eData_compression_gzip);
    bomb->SetData().push_back(new std::vector<char>(packed.begin(), packed.end()));
    CBlob_id blob(4, 500);
    vorn_test::CDiagCapture capture;
    // Any message will do here, as the reason is looked for among the captured diagnostics. The
    // capture therefore has to exist before this call.
    EXPECT_NE("", Failure([&] { ID2().ProcessData(result, blob, 0, -1, *bomb); }));
    bool said = false;
    for (const auto& post : capture.Posts()) {
        said |= post.text.find("decompressed data exceed") != std::string::npos;
    }
    EXPECT_TRUE(said);
    CLoadLockBlob lock(result, blob);
    EXPECT_FALSE(lock.IsLoaded());
}

TEST_F(ProcessorID2Test, ReplyDataForAnotherKind)
{
    CRef<CSeq_entry> entry = FromText<CSeq_entry>(kEntry);
    CRef<CID2_Reply_Data> empty(new CID2_Reply_Data);
    CBlob_id blob(4, 600);
    EXPECT_EQ("CProcessor::ProcessBlobFromID2Data() no data",
              Failure([&] { ID2().ProcessBlobFromID2Data(result, blob, -1, *empty); }));
    EXPECT_EQ("CProcessor::ProcessBlobFromID2Data() is not implemented",
              Failure([&] {
                  // This reply differs from plain binary in its format and the next one in its
                  // compression, so each of the two is tried alone.
                  ID2().ProcessBlobFromID2Data(result, blob, -1, *Reply(*entry, 0, 1, 0));
              }));
    EXPECT_EQ("CProcessor::ProcessBlobFromID2Data() is not implemented",
              Failure([&] {
                  ID2().ProcessBlobFromID2Data(result, blob, -1, *Reply(*entry, 0, 0, 2));
              }));
}
