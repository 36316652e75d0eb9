// A scope over the remote loader with its ID2 reader against fake ID2
// servers: by service name, over HTTP and HTTPS, through server failures,
// and behind the cache.

#include <objtools/data_loaders/velbrin/id2/reader_id2.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objtools/data_loaders/velbrin/cache/reader_cache.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <util/icache.hpp>

#include "../../cache/test/memory_cache.hpp"
#include "diag_test_util.hpp"
#include "id2_catalogue.hpp"
#include "scripted_reader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Tests here put one question set through a whole chain: a parameter tree becomes a registered
// loader, a fresh scope asks through it, and a fake server answers from a script. The catalogue
// both feeds that server and counts what it was asked, so tests can check the traffic as well as
// the data. The fixture holds one configuration at a time, and Stop lets go of it in a fixed order
// before the next is set up. Cache records live in static stores instead, which is how a second
// loader can find what a first one wrote.
typedef CVBDataLoader::TParamTree TParamTree;
typedef std::vector<std::pair<std::string, std::string>> TKeys;

CSeq_id_Handle Id(const char* text)
{
    return CSeq_id_Handle::GetHandle(text);
}

std::string Residues(const CBioseq_Handle& bh)
{
    std::string s;
    bh.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac).GetSeqData(0, bh.GetBioseqLength(), s);
    return s;
}

// The cache double behind the "xcache" driver "memory"; each kind of cache
// keeps its records across loaders, as a cache on disk would.
class CSharedMemoryCache : public ICache
{
public:
    // The "name" parameter picks the shared store, while the whole node is kept only for
    // HasSameParams. Two caches created with the same name therefore see the same records.
    explicit CSharedMemoryCache(const TPluginManagerParamTree& node)
        : m_Store(Store(CVBDataLoader::GetParam(&node, "name"))), m_Params(node)
    {
    }
    static CStoringCache& Store(const std::string& name)
    {
        // Nothing is erased from this map, so a reference handed out stays good after the cache
        // object and its loader are gone. A name seen for the first time gets an empty store, so a
        // test asking for an unused name finds no records rather than a null pointer.
        static std::map<std::string, std::unique_ptr<CStoringCache>> s_Stores;
        std::unique_ptr<CStoringCache>& store = s_Stores[name];
        if (!store) {
            store.reset(new CStoringCache);
        }
        return *store;
    }

    void PutBlob(const std::string& key, int version, const std::string& subkey, const void* data,
                 size_t size, unsigned int ttl, const std::string& owner) override
    {
        m_Store.PutBlob(key, version, subkey, data, size, ttl, owner);
    }
    IReader* OpenBlobReader(const std::string& key, int version,
                            const std::string& subkey) override
    {
        return m_Store.OpenBlobReader(key, version, subkey);
    }
    IWriter* OpenBlobWriter(const std::string& key, int version, const std::string& subkey,
                            unsigned int ttl, const std::string& owner) override
    {
        return m_Store.OpenBlobWriter(key, version, subkey, ttl, owner);
    }
    void QueryBlob(const std::string& key, int version, const std::string& subkey,
                   SBlobQuery& q) override
    {
        m_Store.QueryBlob(key, version, subkey, q);
    }
    void RemoveRecord(const std::string& key, int version, const std::string& subkey) override
    {
        m_Store.RemoveRecord(key, version, subkey);
    }
    void MakeVersionCurrent(const std::string& key, const std::string& subkey,
                            int version) override
    {
        m_Store.MakeVersionCurrent(key, subkey, version);
    }
    bool HasAnyVersion(const std::string& key, const std::string& subkey) override
    {
        return m_Store.HasAnyVersion(key, subkey);
    }
    bool HasSameParams(const TPluginManagerParamTree* params) const override
    {
        // The shared store cannot answer this: it is default-constructed and knows nothing of the
        // node that this cache was created from.
        return m_Params.HasSameParams(params);
    }
    // Purging does nothing, so records written by one loader are still there for the next.
    void PurgeOlderThan(unsigned int, EKeepVersions) override {}

private:
    // Refers to an entry of the static map and is not owned; destroying this cache leaves the
    // records in place.
    CStoringCache& m_Store;
    CStoringCache m_Params;   // only compares parameters
};

class CSharedMemoryCacheCF : public IClassFactory<ICache>
{
public:
    ICache* CreateInstance(const std::string& driver, CVersionInfo,
                           const TPluginManagerParamTree* params) const override
    {
        // The constructor needs a node to read, so a request without parameters gets null, just as
        // one for another driver does.
        return driver == "memory" && params ? new CSharedMemoryCache(*params) : nullptr;
    }
    void GetDriverVersions(TDriverList& list) const override
    {
        list.push_back(SDriverInfo("memory", CInterfaceVersion<ICache>::GetVersion()));
    }
};

} // namespace

// Lies outside the unnamed namespace to have external linkage under its plain C name. Only the
// cache test registers it, by passing the function itself to the plugin manager.
extern "C" void VORN_EntryPoint_xcache_memory(
    CPluginManager<ICache>::TEntryPointDrivers& drivers,
    CPluginManager<ICache>::EEntryPointRequest request)
{
    PluginEntryPoint<CSharedMemoryCacheCF>(drivers, request);
}

namespace {

struct Id2LoaderTest : public ::testing::Test
{
    static void SetUpTestSuite(void) { SwitchOffServiceMappers(); }

    // Runs even when an ASSERT has ended the test early, but only after the test body's locals,
    // its fake server among them, are destroyed. A test that needs the loader gone before its
    // server calls Stop itself; the second call then finds nothing left to do.
    void TearDown(void) override { Stop(); }

    /// A scope over the loader whose readers are `readers`, the ID2 one
    /// talking to `service`; every wait is short (`timeout` seconds a read)
    /// and every retry few.
    CScope& Scope(const std::string& service, const std::string& readers = "id2",
                  const TKeys& loader_keys = TKeys(), const std::string& timeout = "1")
    {
        TParamTree tree(TParamTree::TValueType("velbrin", ""));
        CVBDataLoader::SetParam(&tree, "ReaderName", readers);
        for (const auto& kv : loader_keys) {
            CVBDataLoader::SetParam(&tree, kv.first, kv.second);
        }
        TParamTree* id2 = CVBDataLoader::GetReaderParams(&tree, "id2");
        // The service may be a name or a URL. A single connection is what lets a test expect
        // exactly one accept and one init, and two attempts of one-second reads keep a silent
        // server from holding a test up for long.
        for (const auto& kv : TKeys{{"service", service}, {"timeout", timeout},
                                    {"open_timeout", "1"}, {"retry", "2"},
                                    {"max_number_of_connections", "1"},
                                    {"preopen", "false"}}) {
            CVBDataLoader::SetParam(id2, kv.first, kv.second);
        }
        // These nodes are filled in for every configuration, but only a reader list that names
        // "cache" calls for them. Each kind of cache gets its own driver node, and "memory" is the
        // name the factory above answers to.
        TParamTree* cache = CVBDataLoader::GetReaderParams(&tree, "cache");
        cache->AddNode(TParamTree::TValueType("id_cache", ""))
            ->AddNode(TParamTree::TValueType("driver", "memory"));
        cache->AddNode(TParamTree::TValueType("blob_cache", ""))
            ->AddNode(TParamTree::TValueType("driver", "memory"));
        // Registered as non-default, the loader is not picked up by scopes on their own, so the
        // new scope has to be given it by name below.
        m_Loader = CVBDataLoader::RegisterInObjectManager(*m_OM, &tree,
                                                          CObjectManager::eNonDefault)
                       .GetLoader();
        m_Scope.Reset(new CScope(*m_OM));
        m_Scope->AddDataLoader(m_Loader->GetName());
        return *m_Scope;
    }
    /// The same by service name, the service's only server being the port.
    CScope& ServiceScope(unsigned short port, const std::string& readers = "id2",
                         const TKeys& loader_keys = TKeys(), const std::string& timeout = "1")
    {
        // Cleared in a step of its own because reset(new ...) constructs the new object before it
        // deletes the old one; the old settings' destructor would then run after the new settings
        // were made.
        m_Env.reset();
        m_Env.reset(new vorn_test::CEnvSettings(vorn_test::LocalServiceEnv(
            "FAKEID2", "STANDALONE 127.0.0.1:" + std::to_string(port))));
        return Scope("FAKEID2", readers, loader_keys, timeout);
    }
    void Stop(void)
    {
        // The scope uses the loader, so it has to go before the loader is revoked. The environment
        // goes last, so that the service name still resolves for as long as the loader exists.
        m_Scope.Reset();
        if (m_Loader) {
            m_OM->RevokeDataLoader(*m_Loader);
            // The object manager held the loader, so the pointer is no use after revoking; null
            // also makes a repeated Stop harmless.
            m_Loader = nullptr;
        }
        m_Env.reset();
    }

    // What a scope learns of both sequences of the catalogue.
    void ExpectCatalogue(CScope& scope, const CId2Catalogue& served)
    {
        CScope::TIds ids = scope.GetIds(Id("gi|5"));
        // A failed ASSERT leaves only this helper, not the calling test. It guards the index on
        // the next line.
        ASSERT_EQ(2u, ids.size());
        EXPECT_EQ(Id("qrb|NP_000005.1|"), ids[1]);
        EXPECT_EQ(9606, scope.GetTaxId(Id("gi|5")));
        EXPECT_EQ(3u, scope.GetSequenceLength(Id("gi|5")));
        EXPECT_EQ(CSeq_inst::eMol_aa, scope.GetSequenceType(Id("gi|5")));
        EXPECT_EQ(555, scope.GetSequenceHash(Id("gi|5")));
        EXPECT_EQ(Id("qrb|NP_000005.1|"), scope.GetAccVer(Id("gi|5")));
        // An identifier the server does not know gives an empty list, not an exception; the
        // failure cases below expect the same call to throw.
        EXPECT_TRUE(scope.GetIds(Id("gi|7")).empty());

        CBioseq_Handle whole = scope.GetBioseqHandle(Id("qrb|NP_000005.1|"));
        ASSERT_TRUE(whole);
        EXPECT_EQ("MKV", Residues(whole));

        // the split entry: its skeleton first, the chunk when its part is used
        CBioseq_Handle split = scope.GetBioseqHandle(Id("gi|6"));
        ASSERT_TRUE(split);
        EXPECT_EQ("MKVL", Residues(split));
        // Residues come with the skeleton, so reading them must not have fetched the chunk. The
        // counts run from the catalogue's creation, so this helper needs a catalogue that has
        // served no chunks yet.
        EXPECT_EQ(0, served.Count("chunks"));
        // Looking for a title is what needs the chunk, taking the count from 0 to 1.
        CSeqdesc_CI title(split, CSeqdesc::e_Title);
        ASSERT_TRUE(title);
        EXPECT_EQ("from the chunk", title->GetTitle());
        EXPECT_EQ(1, served.Count("chunks"));
    }

    // The object manager is one instance shared by all tests, so a loader left registered would
    // carry over into the next test.
    CRef<CObjectManager> m_OM{CObjectManager::GetInstance()};
    CVBDataLoader* m_Loader = nullptr;
    CRef<CScope> m_Scope;
    // Stays null when the server is given by URL, since no service name has to be resolved then.
    std::unique_ptr<vorn_test::CEnvSettings> m_Env;
};

} // namespace

TEST_F(Id2LoaderTest, ByServiceName)
{
    // Declared before the server, and so destroyed after it: the server runs the catalogue's
    // script.
    CId2Catalogue catalogue;
    CFakeId2Server server(catalogue.Script(), 2, 64);
    ExpectCatalogue(ServiceScope(server.Port()), catalogue);
    // Every question above, the chunk included, went over one connection that was initialised
    // once.
    EXPECT_EQ(1, server.Accepted());
    EXPECT_EQ(1, catalogue.Count("init"));
    Stop();   // the connection closes before the server goes
}

TEST_F(Id2LoaderTest, OverHttp)
{
    CId2Catalogue catalogue;
    CFakeId2HttpServer server(catalogue.Script(), 64);
    ExpectCatalogue(Scope("http://127.0.0.1:" + std::to_string(server.Port()) + "/"), catalogue);
}

namespace {

struct STlsCertificates : public ::testing::Environment {
    std::unique_ptr<STestCertificates> certs;
    // Made here rather than in a constructor, because the environment object is created during
    // static initialisation, before googletest runs anything.
    void SetUp(void) override { certs.reset(new STestCertificates); }
    void TearDown(void) override { certs.reset(); }
};
// Registration has to happen before the tests are run, hence the static initialiser. Googletest
// owns and deletes the object; this pointer only gives tests access to the certificates.
STlsCertificates* s_Tls =
    static_cast<STlsCertificates*>(::testing::AddGlobalTestEnvironment(new STlsCertificates));

} // namespace

TEST_F(Id2LoaderTest, OverHttpsToAVerifiedServerOnly)
{
    CId2Catalogue catalogue;
    {
        CFakeId2HttpsServer server(catalogue.Script(), s_Tls->certs->loopback, 64);
        ExpectCatalogue(Scope("https://127.0.0.1:" + std::to_string(server.Port()) + "/"),
                        catalogue);
        // Closes the loader while its server is still alive, and clears the fixture for the second
        // configuration.
        Stop();
    }
    // a certificate for another address: refused before anything is asked
    CId2Catalogue other;
    CFakeId2HttpsServer server(other.Script(), s_Tls->certs->other, 8);
    CScope& scope = Scope("https://127.0.0.1:" + std::to_string(server.Port()) + "/");
    EXPECT_THROW(scope.GetIds(Id("gi|5")), CLoaderException);
    // Not even the init request arrived, so the connection was given up at the certificate and not
    // after a first exchange.
    EXPECT_EQ(0, other.Count("init"));
}

namespace {

CRef<CID2_Reply> Partial(const CID2_Request& r)
{
    // Carries the request's serial number so that the reader can match it, but no end-of-reply
    // mark, so the reader goes on waiting for more. Callers that want a finished reply add the
    // mark themselves.
    CRef<CID2_Reply> reply(new CID2_Reply);
    reply->SetSerial_number(r.GetSerial_number());
    reply->SetReply().SetEmpty();
    return reply;
}

CRef<CID2_Reply> Failed(const CID2_Request& r, CID2_Error::TSeverity severity,
                        const char* message)
{
    CRef<CID2_Reply> reply = Partial(r);
    CRef<CID2_Error> error(new CID2_Error);
    error->SetSeverity(severity);
    error->SetMessage(message);
    reply->SetError().push_back(error);
    // The reply is complete, so the reader acts on the error's severity instead of waiting for
    // further replies.
    reply->SetEnd_of_reply();
    return reply;
}

std::string Encoded(const CID2_Reply& reply)
{
    return Serialize(reply, eSerial_AsnBinary);
}

// A reply whose one octet string claims 2 GB and brings four bytes.
std::string Oversized(const CID2_Request& r)
{
    CRef<CID2_Reply> reply = Partial(r);
    CID2_Reply_Get_Blob& blob = reply->SetReply().SetGet_blob();
    blob.SetBlob_id().SetSat(4);
    blob.SetBlob_id().SetSat_key(100);
    blob.SetData().SetData().push_back(new std::vector<char>{'A', 'B', 'C', 'D'});
    std::string bytes = Encoded(*reply);
    // In the binary encoding an octet string is tag 04, a length, then its bytes, here 04 04
    // "ABCD". The literal is split because A to D are hex digits and would otherwise be read as
    // part of the \x escape.
    size_t at = bytes.find(std::string("\x04\x04" "ABCD", 6));
    // Length byte 84 says that four length bytes follow, and 7fffffff is 2147483647. Everything
    // after the four data bytes is cut off, so the reader runs out of input inside the string.
    return bytes.substr(0, at) + std::string("\x04\x84\x7f\xff\xff\xff" "ABCD", 10);
}

} // namespace

TEST_F(Id2LoaderTest, ServerFailuresEndInLoaderExceptions)
{
    typedef CFakeId2Server::TReplies TReplies;
    // Each case sets either `answer`, which builds reply objects, or `raw`, which gives bytes to
    // send as they are; the other is null. `message` is only the beginning of the expected text.
    struct {
        const char* what;
        std::function<TReplies(const CID2_Request&, bool& close)> answer;
        std::function<std::string(const CID2_Request&)> raw;
        CLoaderException::EErrCode code;
        const char* message;
    } cases[] = {
        {"failed command",
         [](const CID2_Request& r, bool&) {
             return TReplies{Failed(r, CID2_Error::eSeverity_failed_command, "refused")};
         }, nullptr, CLoaderException::eLoaderFailed, "LoadSeq_idSeq_ids(gi|5): data not found"},
        {"failed connection",
         [](const CID2_Request& r, bool&) {
             return TReplies{Failed(r, CID2_Error::eSeverity_failed_connection, "down")};
         }, nullptr, CLoaderException::eLoaderFailed, "LoadSeq_idSeq_ids(gi|5): data not found"},
        {"discarded, then nothing",
         [](const CID2_Request& r, bool&) {
             CRef<CID2_Reply> reply = Partial(r);
             // The reply is thrown away and lacks the end mark, so the reader reads again and gets
             // nothing.
             reply->SetDiscard(CID2_Reply::eDiscard_reply);
             return TReplies{reply};
         }, nullptr, CLoaderException::eConnectionFailed, "reply deserialization failed: "},
        {"dropped", [](const CID2_Request&, bool& close) {
             close = true;
             return TReplies();
         }, nullptr, CLoaderException::eConnectionFailed, "reply deserialization failed: "},
        {"stalled", [](const CID2_Request&, bool&) { return TReplies(); }, nullptr,
         CLoaderException::eConnectionFailed, "reply deserialization failed: "},
        {"unknown serial number",
         [](const CID2_Request& r, bool&) {
             CRef<CID2_Reply> reply = Partial(r);
             // Complete and well formed except for the number, which matches no request the reader
             // has sent.
             reply->SetSerial_number(r.GetSerial_number() + 1000);
             reply->SetReply().SetInit();
             reply->SetEnd_of_reply();
             return TReplies{reply};
         }, nullptr, CLoaderException::eOtherError, "CId2ReaderBase: bad reply serial number: "},
        {"oversized", nullptr, Oversized, CLoaderException::eConnectionFailed,
         "reply deserialization failed: "},
        {"endless", nullptr,
         [](const CID2_Request& r) {
             std::string one = Encoded(*Partial(r)), all;
             // Counting from 0 through 2 * bound + 1 makes 2 * bound + 2 replies: a bound of 10
             // would give 22. None is marked as the end, so only the reader's own limit can stop
             // it.
             for (size_t i = 0; i <= 2 * CId2ReaderBase::kMaxRepliesPerRequest + 1; ++i) {
                 all += one;
             }
             return all;
         }, CLoaderException::eConnectionFailed, "CId2ReaderBase: too many replies to one request: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The endless case's reader reads the whole bound of replies on each
        // of its two attempts: on a busy machine the first alone can outlast
        // the server's usual ten seconds of accepting, and the second attempt
        // would then find no one to answer its init.
        const bool endless = std::string(c.what) == "endless";
        CFakeId2Server server(
            [&](int index, const CID2_Request_Packet& packet, bool& close) {
                if (index == 0) {
                    // The first packet is the init and is answered properly in every case, so that
                    // the failure falls on the request for identifiers.
                    return TReplies{CFakeId2Server::InitReply()};
                }
                return c.answer ? c.answer(*packet.Get().front(), close) : TReplies();
            },
            [&](int index, const CID2_Request_Packet& packet) {
                // An empty string leaves the packet to the callback above, which covers the init
                // and the cases that have no `raw`.
                return index > 0 && c.raw ? c.raw(*packet.Get().front()) : std::string();
            },
            8, 8, endless ? 90 : 10);
        // Its server also makes every reply before it sends any: on a busy
        // machine that outlasts a short read wait.
        CScope& scope = ServiceScope(server.Port(), "id2", TKeys(), endless ? "20" : "1");
        auto start = std::chrono::steady_clock::now();
        try {
            scope.GetIds(Id("gi|5"));
            ADD_FAILURE() << "no failure";
        } catch (const CLoaderException& e) {
            EXPECT_EQ(c.code, e.GetErrCode()) << e.GetMsg();
            // Position 0 means the message starts with the expected text; what follows it may
            // vary.
            EXPECT_EQ(0u, e.GetMsg().find(c.message)) << e.GetMsg();
        } catch (const CException& e) {
            // Another kind of exception is recorded against this case, and the loop still goes on
            // to the rest.
            ADD_FAILURE() << e.what();
        }
        // The endless case parses the whole bound of replies first, which a
        // sanitizer build on a busy machine takes tens of seconds to do.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(endless ? 90 : 15));
        // The loader must be gone before this round's server is destroyed and before the next
        // round registers its own.
        Stop();
    }
}

TEST_F(Id2LoaderTest, CacheServesWhatTheServerGaveOnce)
{
    // The driver is compiled into this test, so it has to be registered by hand before a loader
    // asks for "memory".
    GetStoredPluginManager<ICache>().RegisterWithEntryPoint(VORN_EntryPoint_xcache_memory);
    const TKeys writers{{"WriterName", "cache"}};
    CId2Catalogue catalogue;
    // Kept outside the block so that the second loader can be pointed at the same address once the
    // server has gone.
    unsigned short port = 0;
    {
        CFakeId2Server server(catalogue.Script(), 2, 64);
        port = server.Port();
        CScope& scope = ServiceScope(port, "cache;id2", writers);
        EXPECT_EQ(2u, scope.GetIds(Id("gi|5")).size());
        EXPECT_EQ("MKV", Residues(scope.GetBioseqHandle(Id("gi|5"))));
        Stop();
    }
    EXPECT_EQ(1, catalogue.Count("init"));
    // Checks the stores directly, showing that the answers were written and did not just stay in
    // the first loader's memory.
    EXPECT_TRUE(CSharedMemoryCache::Store("ids").HasAnyVersion("5", "Ids"));
    EXPECT_TRUE(CSharedMemoryCache::Store("blobs").HasAnyVersion("4-100", ""));

    // the server is gone: a new loader finds everything in the cache
    CScope& scope = ServiceScope(port, "cache;id2", writers);
    CScope::TIds ids = scope.GetIds(Id("gi|5"));
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(Id("qrb|NP_000005.1|"), ids[1]);
    EXPECT_EQ("MKV", Residues(scope.GetBioseqHandle(Id("gi|5"))));
}
