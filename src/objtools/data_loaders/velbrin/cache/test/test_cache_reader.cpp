/*
 * Checks how CCacheReader turns stored records back into loaded data, how cache parameters choose
 * and share caches, and how stored blobs reach their processors. The fixture attaches one
 * in-memory cache to the reader for both ids and blobs; a test plants raw bytes, calls a Load
 * method with a request result and then reads what that result holds. Values the reader cannot use
 * either raise CLoaderException or count as absent, and the tests pin down which happens where.
 * The set-up test registers a driver named memory and lets InitializeCache build caches through
 * it.
 */
#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/objostr.hpp>

#include "memory_cache.hpp"
#include "request_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using vorn::objects::testing::Bytes;
using vorn::objects::testing::CStoringCache;
using vorn::objects::testing::CTestRequestResult;

namespace {

std::string Be4(int v)
{
    std::string s;
    SCacheInfo::StoreInt4(s, v);
    return s;
}

// The "Ids" value: a BER INTEGER count, then the Seq-ids.
std::string IdsValue(const std::vector<std::string>& ids)
{
    std::ostringstream out;
    // Tag 2, length 1, then the count in a single byte, so two ids begin with 2, 1, 2. A BER
    // INTEGER is signed, so this form holds for at most 127 ids.
    out << char(2) << char(1) << char(ids.size());
    std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
    for (const auto& text : ids) {
        CSeq_id id(text);
        os->Write(&id, CSeq_id::GetTypeInfo());
    }
    // Closing first makes sure that all the ids have left the object stream before the string is
    // taken.
    os->Close();
    return out.str();
}

// With VELBRIN_SEED_DIR set, the values the tests store become the seeds of
// the cache-record fuzz target: the item's index in its table, then the value.
void Seed(const std::string& subkey, const std::string& value)
{
    // A subkey's place in this table becomes the first byte of its seeds (4 for Hash), so moving
    // or inserting an entry changes what existing seeds mean.
    static const char* const kSubkeys[] = {
        "Gi", "Accver", "Label", "Taxid", "Hash", "Length", "Type", "Ids", "Blobs8",
        "State", "Ver", "",
    };
    // Counts over all the tests of one run, which keeps file names apart when values share a
    // subkey, as in Gi_0 and Gi_1. A new run starts at 0 again and writes over files of the same
    // name.
    static int n = 0;
    const char* dir = std::getenv("VELBRIN_SEED_DIR");
    for (size_t i = 0; dir && i < sizeof(kSubkeys) / sizeof(kSubkeys[0]); ++i) {
        if (subkey == kSubkeys[i]) {
            std::ofstream(std::string(dir) + "/" + (subkey.empty() ? "blob" : subkey) + "_" +
                          std::to_string(n++),
                          std::ios::binary) << char(i) << value;
        }
    }
}

void Put(CStoringCache& cache, const std::string& key, const std::string& subkey,
         const std::string& value)
{
    Seed(subkey, value);
    cache.Put(key, 0, subkey, value);
}

// Members are built in the order they stand and destroyed in reverse, so key can be made from id,
// and the cache outlives the reader that was given its bare address.
struct CacheReaderTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};
    CStoringCache cache;
    CRef<CCacheReader> reader{new CCacheReader};
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle(CSeq_id("lcl|seq1"));
    std::string key = SCacheInfo::GetIdKey(id);

    CacheReaderTest()
    {
        reader->SetDispatcher(dispatcher.GetPointer());
        reader->SetIdCache(&cache);
        reader->SetBlobCache(&cache);
    }
    // Each call gives a new request result, but they all share the fixture's info manager; a test
    // that must start with nothing loaded makes a manager of its own.
    std::unique_ptr<CTestRequestResult> Result(void)
    {
        return std::unique_ptr<CTestRequestResult>(
            new CTestRequestResult(*dispatcher, *manager, *ds));
    }
    // Returns the message of the exception that the given Load method throws. The method's own
    // result is dropped, so an empty return only says that nothing was thrown.
    std::string LoadError(bool (CCacheReader::*load)(CReaderRequestResult&, const CSeq_id_Handle&))
    {
        auto r = Result();
        try {
            (reader.GetPointer()->*load)(*r, id);
        }
        catch (const CLoaderException& e) {
            return e.GetMsg();
        }
        return "";
    }
};

} // namespace

TEST_F(CacheReaderTest, GiValueAndItsFallbackToIds)
{
    // A Gi record is eight bytes, highest first: 0x3039 is 48 * 256 + 57 = 12345. One byte more
    // makes it unusable, and the gi is then taken from the stored Ids, 77 from gi|77, or not
    // loaded if there are none.
    struct {
        const char* what;
        std::string gi_value;
        bool with_ids;
        bool loaded;
        int gi;
    } cases[] = {
        {"8 bytes", Bytes({0, 0, 0, 0, 0, 0, 0x30, 0x39}), false, true, 12345},
        {"minus one", std::string(8, '\xFF'), false, true, -1},
        {"a byte more, ids stored", Bytes({0, 0, 0, 0, 0, 0, 0x30, 0x39, 0}), true, true, 77},
        {"a byte more, no ids", Bytes({0, 0, 0, 0, 0, 0, 0x30, 0x39, 0}), false, false, 0},
        {"absent, ids stored", "", true, true, 77},
    };
    for (const auto& c : cases) {
        CStoringCache fresh;
        reader->SetIdCache(&fresh);
        if (!c.gi_value.empty()) {
            Put(fresh, key, "Gi", c.gi_value);
        }
        if (c.with_ids) {
            Put(fresh, key, "Ids", IdsValue({"lcl|seq1", "gi|77"}));
        }
        // All the cases load the same id, so each gets its own manager as well as its own cache;
        // otherwise a gi loaded for one could answer the next.
        CRef<CVBInfoManager> own(new CVBInfoManager(100));
        CTestRequestResult r(*dispatcher, *own, *ds);
        EXPECT_EQ(reader->LoadSeq_idGi(r, id), c.loaded) << c.what;
        if (c.loaded) {
            auto lock = r.GetLoadedGi(id);
            ASSERT_TRUE(lock.IsLoaded()) << c.what;
            EXPECT_EQ(lock.GetData().gi, c.gi) << c.what;
        }
    }
}

TEST_F(CacheReaderTest, DamagedValuesFailOrCountAsAbsent)
{
    // Eight bytes as required, but the value is 2^32, which needs 33 bits. That is an error and
    // not an absent record.
    Put(cache, key, "Gi", Bytes({0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(LoadError(&CCacheReader::LoadSeq_idGi), "64-bit gi overflow");
    // A hash record holds four bytes of hash and then two flag bytes. Here the flags are left out,
    // so reading them runs past the end and throws.
    Put(cache, key, "Hash", Be4(5));
    EXPECT_EQ(LoadError(&CCacheReader::LoadSequenceHash), "parse buffer overflow");

    // These records must be exactly four bytes long. A fifth byte makes the load return false
    // without throwing, just as for an absent record.
    struct {
        const char* subkey;
        std::string value;
        bool (CCacheReader::*load)(CReaderRequestResult&, const CSeq_id_Handle&);
    } absent[] = {
        {"Taxid", Be4(9606) + "x", &CCacheReader::LoadSeq_idTaxId},
        {"Length", Be4(100) + "x", &CCacheReader::LoadSequenceLength},
        {"Type", Be4(1) + "x", &CCacheReader::LoadSequenceType},
    };
    for (const auto& c : absent) {
        Put(cache, key, c.subkey, c.value);
        auto r = Result();
        EXPECT_FALSE((reader.GetPointer()->*c.load)(*r, id)) << c.subkey;
    }
}

TEST_F(CacheReaderTest, PropertiesLoadWithTheirEncodings)
{
    Put(cache, key, "Taxid", Be4(9606));
    Put(cache, key, "Length", Be4(1234));
    Put(cache, key, "Type", Be4(3));
    // Hash -7, then one byte for found and one for known, in the order in which the writer stores
    // them.
    Put(cache, key, "Hash", Be4(-7) + Bytes({1, 1}));
    Put(cache, key, "Label", "the label");
    Put(cache, key, "Accver", "");
    auto r = Result();
    EXPECT_TRUE(reader->LoadSeq_idTaxId(*r, id));
    EXPECT_EQ(r->GetLoadedTaxId(id).GetData(), 9606);
    EXPECT_TRUE(reader->LoadSequenceLength(*r, id));
    EXPECT_TRUE(reader->LoadSequenceType(*r, id));
    EXPECT_TRUE(reader->LoadSequenceHash(*r, id));
    EXPECT_EQ(r->GetLoadedHash(id).GetData().hash, -7);
    EXPECT_TRUE(r->GetLoadedHash(id).GetData().hash_known);
    EXPECT_TRUE(reader->LoadSeq_idLabel(*r, id));
    EXPECT_EQ(r->GetLoadedLabel(id).GetData(), "the label");
    // an empty accession: found, without an accession.version
    EXPECT_TRUE(reader->LoadSeq_idAccVer(*r, id));
    EXPECT_TRUE(r->GetLoadedAcc(id).GetData().found);
    EXPECT_FALSE(r->GetLoadedAcc(id).GetData().accession);

    CBlob_id blob(4, 123);
    // State and version are separate records under the blob's key, so the overlong version below
    // does not keep the state from loading.
    Put(cache, "4-123", "State", Be4(0x20));
    Put(cache, "4-123", "Ver", Be4(17) + "x");
    EXPECT_TRUE(reader->LoadBlobState(*r, blob));
    EXPECT_EQ(r->GetLoadedBlobState(blob).GetData(), 0x20);
    EXPECT_FALSE(reader->LoadBlobVersion(*r, blob));
}

TEST_F(CacheReaderTest, BlobIdListsFromTheIdCache)
{
    CFixedBlob_ids::TList list;
    list.push_back(CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(4, 123)), 0x49F));
    CRef<CBlob_Annot_Info> annot(new CBlob_Annot_Info);
    annot->AddNamedAnnotName(std::string(5000, 'n'));   // longer than one look-up buffer
    list.back().SetAnnotInfo(annot);
    // The 5000-character name makes the value too big for the caller's buffer, so QueryBlob hands
    // it over through a reader and the load has to take the bytes from there.
    Put(cache, key, "Blobs8", SCacheInfo::StoreBlob_ids(CFixedBlob_ids(list, 0), ""));
    auto r = Result();
    ASSERT_TRUE(reader->LoadSeq_idBlob_ids(*r, id, nullptr));
    CLoadLockBlobIds lock(*r, id, nullptr, eAlreadyLoaded);
    ASSERT_TRUE(lock.IsLoaded());
    const CBlob_Info& info = *lock.GetData().begin();
    EXPECT_EQ(*info.GetBlob_id(), CBlob_id(4, 123));
    EXPECT_EQ(*info.GetAnnotInfo()->GetNamedAnnotNames().begin(), std::string(5000, 'n'));

    std::string bad = SCacheInfo::StoreBlob_ids(CFixedBlob_ids(list, 0), "");
    // The record opens with fixed bytes that mark its format. Changing the first of them makes the
    // whole list count as absent, with no exception.
    bad[0] = 0;
    Put(cache, key, "Blobs8", bad);
    auto r2 = Result();
    CRef<CVBInfoManager> own(new CVBInfoManager(100));
    // The list for this id was already loaded through the fixture's manager, so the changed record
    // is tried with a fresh one.
    CTestRequestResult fresh(*dispatcher, *own, *ds);
    EXPECT_FALSE(reader->LoadSeq_idBlob_ids(fresh, id, nullptr));
}

TEST_F(CacheReaderTest, NoCacheNoLookups)
{
    // Detaches the cache from the reader. The fixture's cache lives on, and its query count shows
    // that none of the loads asked it.
    reader->ResetCache();
    auto r = Result();
    EXPECT_FALSE(reader->LoadSeq_idGi(*r, id));
    EXPECT_FALSE(reader->LoadSeq_idSeq_ids(*r, id));
    EXPECT_FALSE(reader->LoadBlobState(*r, CBlob_id(4, 1)));
    EXPECT_EQ(cache.m_Queries, 0);
}

TEST(CacheParams, DefaultsAndDisabledKinds)
{
    // With no configuration at all the defaults are filled in: driver bdb and, in a child node
    // named after the driver, its settings. The returned tree belongs to the caller.
    std::unique_ptr<TPluginManagerParamTree> id(
        GetCacheParams(nullptr, SCacheInfo::eCacheReader, SCacheInfo::eIdCache));
    ASSERT_TRUE(id);
    const TPluginManagerParamTree* driver = id->FindChild("driver");
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->GetValue().value, "bdb");
    const TPluginManagerParamTree* node = id->FindChild("bdb");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->FindChild("name")->GetValue().value, "ids");
    EXPECT_EQ(node->FindChild("path")->GetValue().value, ".velbrin_cache");
    EXPECT_EQ(node->FindChild("purge_thread")->GetValue().value, "yes");

    TPluginManagerParamTree cache_node(TPluginManagerParamTree::TValueType("cache", ""));
    // Spelled with capitals where CacheTree writes id_cache. The section is found all the same, or
    // the bdb default would come back below in place of null.
    TPluginManagerParamTree* section =
        cache_node.AddNode(TPluginManagerParamTree::TValueType("ID_Cache", ""));
    section->AddNode(TPluginManagerParamTree::TValueType("driver", ""));
    EXPECT_EQ(GetCacheParams(&cache_node, SCacheInfo::eCacheReader, SCacheInfo::eIdCache),
              nullptr);
    std::unique_ptr<TPluginManagerParamTree> blob(
        GetCacheParams(&cache_node, SCacheInfo::eCacheWriter, SCacheInfo::eBlobCache));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->FindChild("bdb")->FindChild("timeout")->GetValue().value, "432000");
    EXPECT_EQ(blob->FindChild("bdb")->FindChild("purge_thread")->GetValue().value, "no");
}

TEST(CacheParams, NoDriverMeansNoCache)
{
    EXPECT_EQ(CCacheReader::CreateCache(nullptr, SCacheInfo::eCacheReader, SCacheInfo::eIdCache),
              nullptr);
}

namespace {

// The in-memory cache as the cache driver "memory".
class CStoringCacheCF : public IClassFactory<ICache>
{
public:
    ICache* CreateInstance(const std::string& driver, CVersionInfo,
                           const TPluginManagerParamTree* params) const override
    {
        if (driver != "memory") {
            return nullptr;
        }
        // Keeping the node is what lets HasSameParams recognise the cache later; one made without
        // parameters never matches.
        return params ? new CStoringCache(*params) : new CStoringCache;
    }
    void GetDriverVersions(TDriverList& list) const override
    {
        list.push_back(SDriverInfo("memory", CInterfaceVersion<ICache>::GetVersion()));
    }
};

void s_EntryPoint_MemoryCache(CPluginManager<ICache>::TEntryPointDrivers& info_list,
                              CPluginManager<ICache>::EEntryPointRequest method)
{
    PluginEntryPoint<CStoringCacheCF>(info_list, method);
}

// A loader tree whose "cache" node names the driver of each kind.
std::unique_ptr<TPluginManagerParamTree> CacheTree(const char* id_driver, const char* blob_driver)
{
    typedef TPluginManagerParamTree::TValueType TValue;
    std::unique_ptr<TPluginManagerParamTree> tree(new TPluginManagerParamTree(TValue("velbrin", "")));
    TPluginManagerParamTree* cache = tree->AddNode(TValue("cache", ""));
    cache->AddNode(TValue("id_cache", ""))->AddNode(TValue("driver", id_driver));
    cache->AddNode(TValue("blob_cache", ""))->AddNode(TValue("driver", blob_driver));
    return tree;
}

} // namespace

TEST(CacheSetUp, ReaderAndWriterShareCachesOfEqualParameters)
{
    // Has to come before InitializeCache, which finds the memory driver through this plug-in
    // manager.
    GetStoredPluginManager<ICache>().RegisterWithEntryPoint(s_EntryPoint_MemoryCache);
    CVBReaderCacheManager manager;
    auto tree = CacheTree("memory", "memory");
    CRef<CCacheReader> reader(new CCacheReader);
    reader->InitializeCache(manager, tree.get());
    ASSERT_TRUE(reader->GetIdCache());
    ASSERT_TRUE(reader->GetBlobCache());
    EXPECT_NE(reader->GetIdCache(), reader->GetBlobCache());
    EXPECT_EQ(manager.GetCaches().size(), 2u);

    // a second reader of the same configuration takes the registered caches
    CRef<CCacheReader> second(new CCacheReader);
    // The registered caches match this tree's parameters, so they are used again and the count
    // stays at two.
    second->InitializeCache(manager, tree.get());
    EXPECT_EQ(second->GetIdCache(), reader->GetIdCache());
    EXPECT_EQ(manager.GetCaches().size(), 2u);

    // an empty driver switches one kind off; the other is still made
    CVBReaderCacheManager other;
    auto no_id = CacheTree("", "memory");
    CRef<CCacheReader> blob_only(new CCacheReader);
    blob_only->InitializeCache(other, no_id.get());
    EXPECT_FALSE(blob_only->GetIdCache());
    EXPECT_TRUE(blob_only->GetBlobCache());
    EXPECT_EQ(other.GetCaches().size(), 1u);

    // a driver no plug-in offers leaves the reader without caches
    CVBReaderCacheManager none;
    auto missing = CacheTree("bdb", "bdb");
    CRef<CCacheReader> nothing(new CCacheReader);
    nothing->InitializeCache(none, missing.get());
    EXPECT_FALSE(nothing->GetIdCache());
    EXPECT_FALSE(nothing->GetBlobCache());
}

TEST_F(CacheReaderTest, StoredBlobsNeedTheirProcessor)
{
    CBlob_id blob(4, 123);
    auto r = Result();
    // no version known and a cache that cannot tell current versions
    EXPECT_FALSE(reader->LoadBlob(*r, blob));
    // A default reader starts with 2 here; the failed look-up has made it give up joined versions
    // for this cache.
    EXPECT_EQ(reader->GetJoinedBlobVersion(), 0);

    // A stored blob starts with two ints, processor type and magic number, in the machine's own
    // byte order, unlike the id records, which put the highest byte first.
    int tag[2] = {5, 0x1234};
    Put(cache, "4-123", "", std::string(reinterpret_cast<const char*>(tag), sizeof(tag)));
    cache.Put("4-123", 3, "", std::string(reinterpret_cast<const char*>(tag), sizeof(tag)));
    // The load asks for the blob's known version, so this must match the 3 used for the stored
    // item above.
    r->SetLoadedBlobVersion(blob, 3);
    try {
        // Chunk -1 asks for the blob's main item. No processor is registered for type 5, and the
        // load throws in that case where an absent item would give false.
        reader->LoadChunk(*r, blob, -1);
        ADD_FAILURE() << "a stored type without its processor was parsed";
    }
    catch (const CLoaderException& e) {
        EXPECT_EQ(e.GetErrCode(), CLoaderException::eLoaderFailed);
    }

    // a registered type whose magic does not match
    int split_tag[2] = {int(CProcessor::eType_ID2_Split), 0x1234};
    // Replaces the version 3 item, so the same load now finds a known type and fails one step
    // later, at the magic number. The message shows 0x1234 in decimal, 4660.
    cache.Put("4-123", 3, "", std::string(reinterpret_cast<const char*>(split_tag),
                                          sizeof(split_tag)));
    try {
        reader->LoadChunk(*r, blob, -1);
        ADD_FAILURE() << "a stored blob with another processor's magic was parsed";
    }
    catch (const CLoaderException& e) {
        EXPECT_NE(e.GetMsg().find("invalid processor magic number: 4660"), std::string::npos)
            << e.GetMsg();
    }

    // The bad item is still in the fixture's cache, so false without an exception shows that the
    // load no longer looks there.
    reader->SetBlobCache(nullptr);
    EXPECT_FALSE(reader->LoadChunk(*r, blob, -1));
}

TEST_F(CacheReaderTest, StoredExternalAnnotationBlobIsItsStubAgain)
{
    // the tag of the external-annotation kind and nothing after it
    CBlob_id blob(26, 7, 4);
    // Type and magic number are the whole item; the processor needs no more to build the blob.
    int tag[2] = {int(CProcessor::eType_ExtAnnot), 0x45413236};
    cache.Put(SCacheInfo::GetBlobKey(blob), 3, "",
              std::string(reinterpret_cast<const char*>(tag), sizeof(tag)));
    auto r = Result();
    r->SetLoadedBlobVersion(blob, 3);
    EXPECT_TRUE(reader->LoadChunk(*r, blob, -1));
    CLoadLockBlob lock(*r, blob);
    ASSERT_TRUE(lock.IsLoaded());
    EXPECT_EQ(lock.GetTSE_LoadLock()->GetName().GetName(), "SNP");
    // The blob counts as loaded while its chunk does not: the stub has its name and split info,
    // but the chunk's contents still have to be loaded.
    EXPECT_FALSE(lock.GetTSE_LoadLock()->GetSplitInfo().GetChunk(2147483647).IsLoaded());
}
