// The ID2 reader's connections against a fake server reached by service name.

#include <objtools/data_loaders/velbrin/id2/reader_id2.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objects/id2/ID2_Param.hpp>
#include <objects/id2/ID2_Params.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Request_Get_Packages.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <corelib/plugin_manager_store.hpp>

#include "fake_id2_server.hpp"
#include "request_fixture.hpp"
#include "scripted_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// The loads come with the reply processing; here only the exchange is used.
class CTestId2Reader : public CId2Reader
{
public:
    using CId2Reader::CId2Reader;
    // The load entry points are stubs that report nothing loaded; the tests drive x_ProcessPacket
    // directly and never depend on these results.
    bool LoadSeq_idSeq_ids(CReaderRequestResult&, const CSeq_id_Handle&) override { return false; }
    bool LoadBlobState(CReaderRequestResult&, const CBlob_id&) override { return false; }
    bool LoadBlobVersion(CReaderRequestResult&, const CBlob_id&) override { return false; }
    using CReader::LoadBlob;
    // Declaring this override would hide the other LoadBlob overloads of CReader, which is why the
    // using-declaration above brings them back into scope.
    bool LoadBlob(CReaderRequestResult&, const CBlob_id&) override { return false; }
    // Tallies raised by the two overrides below. Since each test builds a new reader, they start
    // from zero and can be compared with exact numbers.
    int m_Processed = 0, m_Committed = 0;

protected:
    void x_ProcessReply(CReaderRequestResult&, SId2LoadedSet&, const CID2_Reply&) override
    {
        ++m_Processed;
    }
    void x_UpdateLoadedSet(CReaderRequestResult&, SId2LoadedSet&, const SAnnotSelector*) override
    {
        ++m_Committed;
    }
};

// Builds a packet of n get_packages requests without serial numbers. Answer echoes whatever
// numbers the packet carries when it reaches the server.
CRef<CID2_Request_Packet> Packet(int n)
{
    CRef<CID2_Request_Packet> packet(new CID2_Request_Packet);
    for (int i = 0; i < n; ++i) {
        CRef<CID2_Request> r(new CID2_Request);
        // Calling the setter is enough to select the get_packages variant of the request; its
        // contents are left unfilled.
        r->SetRequest().SetGet_packages();
        packet->Set().push_back(r);
    }
    return packet;
}

// Gives two replies per request, in request order: the first is built with false, the second with
// the default argument. A packet of 2 requests therefore yields 4 replies, and the tests expect 4
// calls to x_ProcessReply but only 2 to x_UpdateLoadedSet.
CFakeId2Server::TReplies Answer(const CID2_Request_Packet& packet)
{
    CFakeId2Server::TReplies replies;
    for (const CRef<CID2_Request>& r : packet.Get()) {
        replies.push_back(CFakeId2Server::Reply(r->GetSerial_number(), false));
        replies.push_back(CFakeId2Server::Reply(r->GetSerial_number()));
    }
    return replies;
}

struct Id2ReaderTest : public ::testing::Test
{
    // The order of these members matters: result is built from the three objects above it, and
    // members are initialised in declaration order and destroyed in reverse.
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(10)};
    CTestRequestResult result{*dispatcher, *manager, *ds};

    void SetUp(void) override { SwitchOffServiceMappers(); }

    // A reader whose driver section names the fake by service name.
    CRef<CTestId2Reader> Reader(const CFakeId2Server& server, const char* service)
    {
        // With service "FAKEID2A" the variables set become FAKEID2A_CONN_LOCAL_ENABLE and
        // FAKEID2A_CONN_LOCAL_SERVER_0, the latter pointing at the port the fake listens on.
        std::string p = std::string(service) + "_CONN_LOCAL_";
        // The old settings are dropped first, because reset(new ...) alone constructs the new
        // object before destroying the old one, whose destructor would then run after the new
        // variables were set. It matters when one test calls Reader repeatedly with the same
        // service, as the loop over bad init replies does.
        m_Env.reset();
        m_Env.reset(new vorn_test::CEnvSettings(
            {{p + "ENABLE", "1"},
             {p + "SERVER_0", "STANDALONE 127.0.0.1:" + std::to_string(server.Port())}}));
        CConfig::TParamTree node(CConfig::TParamTree::TValueType("id2", ""));
        // The braced list needs every pair to have the same type, so service has to stay a const
        // char*; a std::string there would stop the loop from compiling.
        for (auto kv : {std::make_pair("service", service), std::make_pair("open_timeout", "2"),
                        std::make_pair("timeout", "2"),
                        std::make_pair("max_number_of_connections", "1")}) {
            CVBDataLoader::SetParam(&node, kv.first, kv.second);
        }
        // The parameter tree is a local that dies on return, so the reader has to take what it
        // needs from it during construction.
        return CRef<CTestId2Reader>(new CTestId2Reader(&node, "id2"));
    }
    // Puts a URL where Reader puts a service name, so no environment variables are involved and
    // m_Env stays untouched.
    CRef<CTestId2Reader> UrlReader(const std::string& url)
    {
        CConfig::TParamTree node(CConfig::TParamTree::TValueType("id2", ""));
        CVBDataLoader::SetParam(&node, "service", url);
        CVBDataLoader::SetParam(&node, "timeout", "2");
        CVBDataLoader::SetParam(&node, "max_number_of_connections", "1");
        return CRef<CTestId2Reader>(new CTestId2Reader(&node, "id2"));
    }
    // Kept in the fixture rather than in Reader because the connection is made later, during
    // x_ProcessPacket, when the service name still has to resolve.
    std::unique_ptr<vorn_test::CEnvSettings> m_Env;
};

} // namespace

// Two rounds of 2 requests with 2 replies each give 8 processed replies and 4 commits. The init
// reply is in neither count.
TEST_F(Id2ReaderTest, InitThenPacketsOnOneConnection)
{
    // Declared before the server so that it outlives the handler, which captures it by reference.
    std::vector<std::string> init_params;
    CFakeId2Server server([&](int index, const CID2_Request_Packet& packet, bool&) {
        // The handler's index tells the packets apart: 0 is the init request the reader sends by
        // itself before the first packet from the test.
        if (index == 0) {
            const CID2_Request& init = *packet.Get().front();
            EXPECT_TRUE(init.GetRequest().IsInit());
            EXPECT_FALSE(init.IsSetSerial_number());
            for (const CRef<CID2_Param>& p : init.GetParams().Get()) {
                init_params.push_back(p->GetName());
            }
            return CFakeId2Server::TReplies{CFakeId2Server::InitReply()};
        }
        return Answer(packet);
    });
    CRef<CTestId2Reader> reader = Reader(server, "FAKEID2A");
    for (int round = 0; round < 2; ++round) {
        CRef<CID2_Request_Packet> packet = Packet(2);
        reader->x_ProcessPacket(result, *packet, nullptr);
    }
    EXPECT_EQ(8, reader->m_Processed);
    EXPECT_EQ(4, reader->m_Committed);
    // Has to be an ASSERT, since the lines below index into the vector and would read past its end
    // if it were too short.
    ASSERT_GE(init_params.size(), 3u);
    EXPECT_EQ("log:client_name", init_params[0]);
    EXPECT_EQ("id2:allow", init_params[1]);
    EXPECT_EQ(1, server.Accepted()) << "the second packet reuses the connection";
}

// Each case damages one property of an otherwise good init reply, and each must end in the same
// pair of nested errors.
TEST_F(Id2ReaderTest, BadInitRepliesRefuseTheConnection)
{
    struct {
        const char* what;
        std::function<void(CID2_Reply&)> spoil;
    } cases[] = {
        {"error", [](CID2_Reply& r) {
             CRef<CID2_Error> e(new CID2_Error);
             e->SetSeverity(CID2_Error::eSeverity_failed_command);
             r.SetError().push_back(e);
         }},
        {"no end", [](CID2_Reply& r) { r.ResetEnd_of_reply(); }},
        {"not init", [](CID2_Reply& r) { r.SetReply().SetEmpty(); }},
        {"discard", [](CID2_Reply& r) { r.SetDiscard(CID2_Reply::eDiscard_reply); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeId2Server server([&](int, const CID2_Request_Packet&, bool& close) {
            CRef<CID2_Reply> r = CFakeId2Server::InitReply();
            c.spoil(*r);
            // The connection is closed after the spoiled reply, so the reader can't get a better
            // one by waiting on it.
            close = true;
            return CFakeId2Server::TReplies{r};
        }, 1);
        CRef<CTestId2Reader> reader = Reader(server, "FAKEID2B");
        CRef<CID2_Request_Packet> packet = Packet(1);
        try {
            reader->x_ProcessPacket(result, *packet, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eConnectionFailed, e.GetErrCode());
            // Comparing find with 0 demands that the message starts with this text, not merely
            // contains it.
            EXPECT_EQ(0u, std::string(e.GetMsg()).find("failed to send request: "))
                << e.GetMsg();
            // The outer exception only says that sending failed; the reason, including the service
            // name, is in its predecessor. The ASSERT guards the dereference that follows.
            const CException* why = e.GetPredecessor();
            ASSERT_TRUE(why);
            EXPECT_EQ(0u, why->GetMsg().find("connection initialization failed: FAKEID2B"))
                << why->GetMsg();
        }
        EXPECT_EQ(0, reader->m_Processed);
    }
}

// The init succeeds here, so the failure falls in the reading of replies and carries a different
// message from a refused connection.
TEST_F(Id2ReaderTest, PeerClosingMidPacketFailsTheExchange)
{
    CFakeId2Server server([&](int index, const CID2_Request_Packet& packet, bool& close) {
        if (index == 0) {
            return CFakeId2Server::TReplies{CFakeId2Server::InitReply()};
        }
        close = true;
        return CFakeId2Server::TReplies{
            CFakeId2Server::Reply(packet.Get().front()->GetSerial_number(), false)};
    });
    CRef<CTestId2Reader> reader = Reader(server, "FAKEID2C");
    CRef<CID2_Request_Packet> packet = Packet(1);
    try {
        reader->x_ProcessPacket(result, *packet, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const CLoaderException& e) {
        EXPECT_EQ(CLoaderException::eConnectionFailed, e.GetErrCode());
        EXPECT_EQ(0u, std::string(e.GetMsg()).find("reply deserialization failed: FAKEID2C"))
            << e.GetMsg();
    }
    // The single reply that arrived before the close was still handed on, but its request never
    // finished, so nothing was committed.
    EXPECT_EQ(1, reader->m_Processed);
    EXPECT_EQ(0, reader->m_Committed);
}

TEST_F(Id2ReaderTest, OverHttp)
{
    CFakeId2HttpServer server([&](int, const CID2_Request_Packet& packet, bool&) {
        // Init is recognised by its content instead of by the handler's index, unlike in the
        // service name tests.
        if (packet.Get().front()->GetRequest().IsInit()) {
            return CFakeId2Server::TReplies{CFakeId2Server::InitReply()};
        }
        return Answer(packet);
    });
    CRef<CTestId2Reader> reader =
        UrlReader("http://127.0.0.1:" + std::to_string(server.Port()) + "/");
    CRef<CID2_Request_Packet> packet = Packet(2);
    reader->x_ProcessPacket(result, *packet, nullptr);
    EXPECT_EQ(4, reader->m_Processed);
    EXPECT_EQ(2, reader->m_Committed);
    // The init and the packet are accepted separately here, whereas the service name test expects
    // a single accepted connection for everything.
    EXPECT_EQ(2, server.Accepted());
}

// The driver name is matched with case, so "ID2" is refused, and a major version either below or
// above 7 gets null instead of a factory product.
TEST(Id2ReaderFactory, OffersOneDriverAndRefusesOthers)
{
    CId2ReaderCF factory;
    CId2ReaderCF::TDriverList drivers;
    factory.GetDriverVersions(drivers);
    ASSERT_EQ(1u, drivers.size());
    EXPECT_EQ("id2", drivers.front().name);
    EXPECT_EQ(CVersionInfo::eMatch_Full, drivers.front().version.Match(CVersionInfo(7, 0, 0)));
    const CVersionInfo v7 = CInterfaceVersion<CReader>::GetVersion();
    EXPECT_EQ(nullptr, factory.CreateInstance("id1", v7, nullptr));
    EXPECT_EQ(nullptr, factory.CreateInstance("ID2", v7, nullptr));
    EXPECT_EQ(nullptr, factory.CreateInstance("id2", CVersionInfo(6, 0, 0), nullptr));
    EXPECT_EQ(nullptr, factory.CreateInstance("id2", CVersionInfo(8, 0, 0), nullptr));
}

TEST(Id2ReaderFactory, EntryPointsListAndMakeTheFactory)
{
    typedef CPluginManager<CReader> TManager;
    // Both entry points must behave alike. The same list goes through two calls: the first fills
    // in the driver's name with a null factory, the second creates factories in place for the
    // entries that match.
    for (auto entry : {VORN_EntryPoint_Id2Reader, VORN_EntryPoint_xreader_id2}) {
        TManager::TEntryPointDrivers drivers;
        entry(drivers, TManager::eGetFactoryInfo);
        ASSERT_EQ(1u, drivers.size());
        EXPECT_EQ("id2", drivers.front().info.name);
        EXPECT_EQ(nullptr, drivers.front().factory);
        // an entry of another version gets no factory
        drivers.push_back(TManager::SEntryPointDriver("id2", CVersionInfo(6, 1, 0)));
        entry(drivers, TManager::eInstantiateFactory);
        ASSERT_NE(nullptr, drivers.front().factory);
        EXPECT_NE(nullptr, dynamic_cast<CId2ReaderCF*>(drivers.front().factory));
        EXPECT_EQ(nullptr, drivers.back().factory);
        // The factory made by the entry point belongs to the caller, so it is deleted here on each
        // pass.
        delete drivers.front().factory;
    }
}

TEST(Id2ReaderFactory, RegistrationPutsTheDriverIntoTheReaderManager)
{
    VelbrinReaders_Register_Id2();
    VelbrinReaders_Register_Id2();   // a second time adds nothing
    CPluginManager<CReader>& pm = GetStoredPluginManager<CReader>();
    // The cast gives null both when no factory is found and when one of another type is found, so
    // one check covers both.
    EXPECT_NE(nullptr, dynamic_cast<CId2ReaderCF*>(
                           pm.FindClassFactory("id2", CInterfaceVersion<CReader>::GetVersion())));
}

namespace {

// Makes the certificates once for the whole run: googletest calls SetUp before the first test and
// TearDown after the last, so certs is null outside that span.
struct STlsCertificates : public ::testing::Environment {
    std::unique_ptr<STestCertificates> certs;
    void SetUp(void) override { certs.reset(new STestCertificates); }
    void TearDown(void) override { certs.reset(); }
};
// Registered during static initialisation, ahead of the test run. Googletest owns the environment,
// so this pointer is only for access and must not be deleted.
STlsCertificates* s_Tls =
    static_cast<STlsCertificates*>(::testing::AddGlobalTestEnvironment(new STlsCertificates));

} // namespace

TEST_F(Id2ReaderTest, OverHttpsOnlyToTheNamedServer)
{
    for (bool matching : {true, false}) {
        SCOPED_TRACE(matching ? "certificate names the server" : "certificate mismatch");
        CFakeId2HttpsServer server([&](int, const CID2_Request_Packet& packet, bool&) {
            if (packet.Get().front()->GetRequest().IsInit()) {
                return CFakeId2Server::TReplies{CFakeId2Server::InitReply()};
            }
            return Answer(packet);
        }, matching ? s_Tls->certs->loopback : s_Tls->certs->other);
        CRef<CTestId2Reader> reader =
            UrlReader("https://127.0.0.1:" + std::to_string(server.Port()) + "/");
        CRef<CID2_Request_Packet> packet = Packet(2);
        if (matching) {
            reader->x_ProcessPacket(result, *packet, nullptr);
            EXPECT_EQ(4, reader->m_Processed);
            EXPECT_EQ(2, reader->m_Committed);
            continue;
        }
        try {
            reader->x_ProcessPacket(result, *packet, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eConnectionFailed, e.GetErrCode()) << e.GetMsg();
        }
        // With the mismatched certificate not a single reply may reach processing.
        EXPECT_EQ(0, reader->m_Processed);
    }
}
