/*
 * Checks what CCacheWriter puts into the cache, byte for byte, and what it leaves out. A test sets
 * loaded data on a request result, calls a Save method with the same id and looks at the record in
 * the in-memory cache; one test lets CCacheReader load such records again. The rest covers
 * creation by driver name, the blob stream, whose entry stays only after a good close, and the
 * store buffer that lays out numbers and strings and grows when its inline area is full.
 */
#include <objtools/data_loaders/velbrin/cache/writer_cache.hpp>
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include "memory_cache.hpp"
#include "request_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using vorn::objects::testing::Bytes;
using vorn::objects::testing::CStoringCache;
using vorn::objects::testing::CTestRequestResult;

namespace {

struct CacheWriterTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};
    CStoringCache cache;
    CRef<CCacheWriter> writer{new CCacheWriter};
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(CSeq_id("lcl|seq1"));
    std::string key = SCacheInfo::GetIdKey(id);
    std::unique_ptr<CTestRequestResult> result{new CTestRequestResult(*dispatcher, *manager, *ds)};

    CacheWriterTest()
    {
        writer->SetIdCache(&cache);
        writer->SetBlobCache(&cache);
    }
};

CFixedBlob_ids OneBlob(int state)
{
    CFixedBlob_ids::TList list;
    // The list's state is separate from the blob's own 0x20, so a caller can mark the list as not
    // found with the same blob in it.
    list.push_back(CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(4, 123)), 0x20));
    return CFixedBlob_ids(list, state);
}

} // namespace

TEST_F(CacheWriterTest, IdRecordsAndWhatIsNeverKept)
{
    CReaderRequestResult& r = *result;
    // Get returns an empty string for an absent record too, so the stored flag is needed to tell a
    // value that is left out from the accession case, which is kept as an empty record. Length 0
    // is a real length and is stored, while 0xFFFFFFFF means unknown and is not.
    struct {
        const char* what;
        std::function<void(const CSeq_id_Handle&)> set;
        void (CCacheWriter::*save)(CReaderRequestResult&, const CSeq_id_Handle&);
        const char* subkey;
        bool stored;
        std::string record;
    } cases[] = {
        {"gi 5", [&](const CSeq_id_Handle& h) {
             CReaderRequestResult::TSequenceGi gi; gi.found = true; gi.gi = 5;
             r.SetLoadedGi(h, gi); },
         &CCacheWriter::SaveSeq_idGi, "Gi", true, Bytes({0, 0, 0, 0, 0, 0, 0, 5})},
        {"gi -2", [&](const CSeq_id_Handle& h) {
             CReaderRequestResult::TSequenceGi gi; gi.found = true; gi.gi = -2;
             r.SetLoadedGi(h, gi); },
         &CCacheWriter::SaveSeq_idGi, "Gi", true, std::string(7, '\xFF') + "\xFE"},
        {"gi not found", [&](const CSeq_id_Handle& h) {
             r.SetLoadedGi(h, CReaderRequestResult::TSequenceGi()); },
         &CCacheWriter::SaveSeq_idGi, "Gi", false, ""},
        {"hash found, not known", [&](const CSeq_id_Handle& h) {
             CReaderRequestResult::TSequenceHash hash; hash.found = true;
             r.SetLoadedHash(h, hash); },
         &CCacheWriter::SaveSequenceHash, "Hash", true, Bytes({0, 0, 0, 0, 1, 0})},
        {"acc.ver found without a handle", [&](const CSeq_id_Handle& h) {
             CReaderRequestResult::TSequenceAcc acc; acc.found = true;
             r.SetLoadedAcc(h, acc); },
         &CCacheWriter::SaveSeq_idAccVer, "Accver", true, ""},
        {"empty label", [&](const CSeq_id_Handle& h) { r.SetLoadedLabel(h, ""); },
         &CCacheWriter::SaveSeq_idLabel, "Label", false, ""},
        {"taxid -1", [&](const CSeq_id_Handle& h) { r.SetLoadedTaxId(h, -1); },
         &CCacheWriter::SaveSeq_idTaxId, "Taxid", false, ""},
        {"length unknown", [&](const CSeq_id_Handle& h) { r.SetLoadedLength(h, 0xFFFFFFFFu); },
         &CCacheWriter::SaveSequenceLength, "Length", false, ""},
        {"length 0", [&](const CSeq_id_Handle& h) { r.SetLoadedLength(h, 0); },
         &CCacheWriter::SaveSequenceLength, "Length", true, std::string(4, '\0')},
        {"not loaded", [&](const CSeq_id_Handle&) {},
         &CCacheWriter::SaveSequenceType, "Type", false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new id for each case, w0, w1 and so on, so that no case sees what another loaded or
        // stored.
        CSeq_id_Handle h = CSeq_id_Handle::GetHandle(CSeq_id("lcl|w" + std::to_string(n++)));
        c.set(h);
        (writer.GetPointer()->*c.save)(r, h);
        std::string k = SCacheInfo::GetIdKey(h);
        EXPECT_EQ(cache.Has(k, 0, c.subkey), c.stored) << c.what;
        EXPECT_EQ(cache.Get(k, 0, c.subkey), c.record) << c.what;
    }
}

TEST_F(CacheWriterTest, BlobIdListsAndBlobItems)
{
    struct {
        const char* what;
        CFixedBlob_ids ids;
        bool stored;
    } cases[] = {
        {"one blob", OneBlob(0), true},
        {"not found", OneBlob(fBlobState_not_found), false},
        {"empty", CFixedBlob_ids(CFixedBlob_ids::TList(), 0), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        CSeq_id_Handle h = CSeq_id_Handle::GetHandle(CSeq_id("lcl|b" + std::to_string(n++)));
        result->SetLoadedBlobIds(h, nullptr, c.ids);
        writer->SaveSeq_idBlob_ids(*result, h, nullptr);
        EXPECT_EQ(cache.Has(SCacheInfo::GetIdKey(h), 0, "Blobs8"), c.stored) << c.what;
        if (c.stored) {
            // Twelve bytes come first: four that mark the format, the list's state and the number
            // of blobs. The blob then takes 24: 4, 0, 123 (0x7B) and 0x20 as four-byte numbers,
            // and eight zero bytes as it has no annotation info. That makes 36.
            EXPECT_EQ(cache.Get(SCacheInfo::GetIdKey(h), 0, "Blobs8"),
                      Bytes({0x32, 0xFD, 0x01, 0x08, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4,
                             0, 0, 0, 0, 0, 0, 0, 0x7B, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0}));
        }
    }
    // The third number of the blob id goes into the key after a dot, giving 4.2-123; without it
    // the key is 4-123.
    writer->SaveBlobState(*result, CBlob_id(4, 123, 2), 0x20);
    writer->SaveBlobVersion(*result, CBlob_id(4, 123), 7);
    EXPECT_EQ(cache.Get("4.2-123", 0, "State"), Bytes({0, 0, 0, 0x20}));
    EXPECT_EQ(cache.Get("4-123", 0, "Ver"), Bytes({0, 0, 0, 7}));
}

TEST_F(CacheWriterTest, WrittenRecordsReadBackThroughTheReader)
{
    std::vector<CSeq_id_Handle> ids = {id, CSeq_id_Handle::GetHandle(CSeq_id("gi|77"))};
    result->SetLoadedSeqIds(id, CFixedSeq_ids(ids));
    writer->SaveSeq_idSeq_ids(*result, id);
    result->SetLoadedBlobIds(id, nullptr, OneBlob(0));
    writer->SaveSeq_idBlob_ids(*result, id, nullptr);
    // An INTEGER tag, a length of one byte and the count 2; the Seq-ids follow.
    EXPECT_EQ(cache.Get(key, 0, "Ids").substr(0, 3), Bytes({2, 1, 2}));

    // Gets no dispatcher, as loading these id records does not need one.
    CRef<CCacheReader> reader(new CCacheReader);
    reader->SetIdCache(&cache);
    // With its own manager the second request starts with nothing loaded, so its answers must come
    // from the cache.
    CRef<CVBInfoManager> other(new CVBInfoManager(100));
    CTestRequestResult next(*dispatcher, *other, *ds);
    ASSERT_TRUE(reader->LoadSeq_idSeq_ids(next, id));
    EXPECT_EQ(next.GetLoadedSeqIds(id).GetData().size(), 2u);
    // No Gi record was saved: 77 comes from gi|77 in the stored id list.
    ASSERT_TRUE(reader->LoadSeq_idGi(next, id));
    EXPECT_EQ(next.GetLoadedGi(id).GetData().gi, 77);
    ASSERT_TRUE(reader->LoadSeq_idBlob_ids(next, id, nullptr));
}

TEST_F(CacheWriterTest, NoCachesNothingWritten)
{
    writer->ResetCache();
    EXPECT_FALSE(writer->CanWrite(CWriter::eIdWriter));
    EXPECT_FALSE(writer->CanWrite(CWriter::eBlobWriter));
    CReaderRequestResult::TSequenceGi gi;
    // Marked as found, so the gi would be stored if a cache were attached; without one the Save
    // calls return quietly.
    gi.found = true;
    result->SetLoadedGi(id, gi);
    writer->SaveSeq_idGi(*result, id);
    writer->SaveBlobState(*result, CBlob_id(4, 1), 0);
    EXPECT_FALSE(cache.Has(key, 0, "Gi"));
}

TEST(CacheDrivers, ReaderAndWriterByDriverName)
{
    VelbrinReaders_Register_Cache();
    VelbrinWriters_Register_Cache();
    std::unique_ptr<CReader> reader(
        GetStoredPluginManager<CReader>().CreateInstanceFromList(nullptr, "cache"));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(dynamic_cast<CCacheReader*>(reader.get()));
    std::unique_ptr<CWriter> writer(
        GetStoredPluginManager<CWriter>().CreateInstanceFromList(nullptr, "cache"));
    ASSERT_TRUE(dynamic_cast<CCacheWriter*>(writer.get()));

    CCacheReaderCF reader_cf;
    // A factory answers with null, not an exception, for a driver name that is not its own and for
    // an interface version it does not support; the writer's refuses 6.0.0 and takes 6.2.0.
    EXPECT_EQ(reader_cf.CreateInstance("id2", CVersionInfo(7, 0, 0), nullptr), nullptr);
    EXPECT_EQ(reader_cf.CreateInstance("cache", CVersionInfo(8, 0, 0), nullptr), nullptr);
    CCacheWriterCF writer_cf;
    EXPECT_EQ(writer_cf.CreateInstance("cache", CVersionInfo(6, 0, 0), nullptr), nullptr);
    std::unique_ptr<CWriter> newer(writer_cf.CreateInstance("", CVersionInfo(6, 2, 0), nullptr));
    EXPECT_TRUE(newer);

    // the reader's option, read from the node named after its driver
    TPluginManagerParamTree node(TPluginManagerParamTree::TValueType("cache", ""));
    node.AddNode(TPluginManagerParamTree::TValueType("joined_blob_version", "false"));
    // The value false turns the joined version into 0, where a reader made without parameters has
    // 2.
    CRef<CCacheReader> off(new CCacheReader(&node, "cache"));
    EXPECT_EQ(off->GetJoinedBlobVersion(), 0);
    EXPECT_EQ(CRef<CCacheReader>(new CCacheReader)->GetJoinedBlobVersion(), 2);
}

// A blob's entry stays only when its stream is closed in a good state.
TEST(CacheBlobStream, KeptOnlyWhenClosedGood)
{
    CStoringCache cache;
    struct SCase { const char* name; int end; bool kept; };   // 0 close, 1 abort, 2 drop, 3 fail
    const SCase cases[] = {
        {"closed", 0, true}, {"aborted", 1, false}, {"dropped open", 2, false},
        {"failed", 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the stream's life before the checks, which is what the dropped
            // case needs. This cache stores an item when its writer is deleted, complete or not,
            // so after a bad ending the stream has to see to it that no entry remains.
            CRef<CCacheBlobStream> stream(new CCacheBlobStream(&cache, "4-123", 7, ""));
            ASSERT_TRUE(stream->CanWrite());
            **stream << "blob bytes";
            // The bytes were written before this; the failed state alone has to make Close discard
            // the entry.
            if (c.end == 3) {
                (**stream).setstate(std::ios::failbit);
            }
            if (c.end == 0 || c.end == 3) {
                stream->Close();
            } else if (c.end == 1) {
                stream->Abort();
            }
            if (c.end != 2) {
                EXPECT_FALSE(stream->CanWrite());
            }
        }
        EXPECT_EQ(c.kept, cache.Has("4-123", 7, ""));
        if (c.kept) {
            EXPECT_EQ("blob bytes", cache.Get("4-123", 7, ""));
        }
        // Lets the next case start without an entry, so that one left here cannot pass for its
        // own.
        cache.RemoveRecord("4-123", 7, "");
    }
}

TEST(CacheStoreBuffer, EncodingsAreBigEndian)
{
    typedef CCacheWriter::CStoreBuffer TBuffer;
    // Numbers go highest byte first: 2^32 + 5 gives 0, 0, 0, 1 and then 0, 0, 0, 5. A string is
    // its four-byte length and then its characters with no closing zero, so ab takes six bytes and
    // an empty string four.
    struct {
        const char* what;
        std::function<void(TBuffer&)> store;
        std::string bytes;
    } cases[] = {
        {"int4 -2", [](TBuffer& b) { b.StoreInt4(-2); }, Bytes({0xFF, 0xFF, 0xFF, 0xFE})},
        {"uint4", [](TBuffer& b) { b.StoreUint4(0x01020304u); }, Bytes({1, 2, 3, 4})},
        {"int8 -2", [](TBuffer& b) { b.StoreInt8(-2); }, std::string(7, '\xFF') + "\xFE"},
        {"int8 high word", [](TBuffer& b) { b.StoreInt8(Int8(1) << 32 | 5); },
         Bytes({0, 0, 0, 1, 0, 0, 0, 5})},
        {"hash found, not known", [](TBuffer& b) {
             b.StoreInt4(0); b.StoreBool(true); b.StoreBool(false); },
         Bytes({0, 0, 0, 0, 1, 0})},
        {"string", [](TBuffer& b) { b.StoreString("ab"); }, Bytes({0, 0, 0, 2, 'a', 'b'})},
        {"empty string", [](TBuffer& b) { b.StoreString(""); }, Bytes({0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        TBuffer buffer;
        c.store(buffer);
        EXPECT_EQ(std::string(buffer.data(), buffer.size()), c.bytes) << c.what;
        // The buffer starts with an inline area of 256 bytes, and none of these short records
        // leaves it.
        EXPECT_EQ(buffer.capacity(), 256u) << c.what;
    }
    EXPECT_EQ(TBuffer::ToUint4(0xFFFFFFFFu), 0xFFFFFFFFu);
    // With a 32-bit size_t the sum below would wrap round to 0 and there would be nothing to
    // refuse.
    if (sizeof(size_t) > 4) {
        try {
            TBuffer::ToUint4(size_t(0xFFFFFFFFu) + 1);
            ADD_FAILURE() << "a size over 32 bits was taken";
        } catch (const CLoaderException& e) {
            EXPECT_EQ(e.GetErrCode(), CLoaderException::eLoaderFailed);
            EXPECT_EQ(e.GetMsg(), "Uint4 overflow");
        }
    }
}

TEST(CacheStoreBuffer, GrowsToTwiceWhatTheRecordNeeds)
{
    CCacheWriter::CStoreBuffer buffer;
    std::string expected;
    // 256 bytes fit the inline area exactly
    for (Uint4 i = 0; i < 64; ++i) {
        buffer.StoreUint4(i);
        expected += Bytes({0, 0, 0, int(i)});
    }
    EXPECT_EQ(buffer.capacity(), 256u);
    buffer.StoreUint4(64);
    expected += Bytes({0, 0, 0, 64});
    // The area becomes twice the 260 bytes now needed, 520, and not twice the old 256.
    EXPECT_EQ(buffer.capacity(), 2u * (256 + 4));
    // 260 used and 304 needed: the area doubles again from there
    std::string long_text(300, 'x');
    buffer.StoreString(long_text);
    expected += Bytes({0, 0, 1, 0x2C}) + long_text;
    // The 300 characters and their four-byte length bring the need to 564, which passes 520. The
    // new area is 2 * 564 = 1128, where doubling the old one would give 1040.
    EXPECT_EQ(buffer.capacity(), 2u * (260 + 304));
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), expected);

    // Freeing does not go back to the inline area: pointer, size and capacity are all reset.
    buffer.x_FreeBuffer();
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.capacity(), 0u);
}

TEST_F(CacheWriterTest, BlobIdListOutgrowingTheInlineAreaIsStoredWhole)
{
    // ten blobs with no annotation info: 12 + 10 * 28 bytes
    CFixedBlob_ids::TList list;
    std::string expected = Bytes({0x32, 0xFD, 0x01, 0x08, 0, 0, 0, 0, 0, 0, 0, 10});
    // Hides the fixture's key inside the loop only; the look-up after it uses the fixture's.
    for (int key = 1; key <= 10; ++key) {
        list.push_back(CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(4, key, 2)), 1));
        expected += Bytes({0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, key, 0, 0, 0, 1,
                           0, 0, 0, 0, 0, 0, 0, 0});
    }
    result->SetLoadedBlobIds(id, nullptr, CFixedBlob_ids(list, 0));
    writer->SaveSeq_idBlob_ids(*result, id, nullptr);
    EXPECT_EQ(cache.Get(key, 0, "Blobs8"), expected);
    // SaveSeq_idBlob_ids and StoreBlob_ids have to agree byte for byte, since the reader loads
    // records from either.
    EXPECT_EQ(SCacheInfo::StoreBlob_ids(CFixedBlob_ids(list, 0), ""), expected);
}
