// The packet exchange of the ID2 reader base against a scripted transport.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Param.hpp>
#include <objects/id2/ID2_Params.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Get_Packages.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/id2processor.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <corelib/plugin_manager_store.hpp>
#include <corelib/vorn_param.hpp>

#include "diag_test_util.hpp"
#include "request_fixture.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// One scripted reply: serial number relative to the packet's first request.
struct SStep {
    // Added to the serial number of the first request sent: 0 is that request, 1 the next, and -1
    // a number below the packet.
    int offset;
    bool end;
    int error_severity = 0;   // 0: none
    const char* message = nullptr;
    bool discard = false;
    // false gives the reply an init body, so that it cannot pass for an empty one when its serial
    // number fits no request.
    bool empty = true;
};

// Runs the base's real exchange loop over m_Script and records what the loop does. Sending,
// receiving, processing and committing are replaced, so the tests see the order and the target of
// the calls, not loaded data.
class CScriptedId2Reader : public CId2ReaderBase
{
public:
    CScriptedId2Reader(void) { SetMaximumConnections(1); }

    std::deque<SStep> m_Script;
    bool m_FailSend = false;
    size_t m_BytesPerReply = 0;
    std::vector<CRef<CID2_Request_Packet>> m_Sent;
    // Each event: "p<index>" processed, "c<index>" committed.
    std::vector<std::string> m_Events;
    // Addresses of the loaded sets in the order they were first seen; the position is the index in
    // m_Events. They are only compared, not followed.
    std::vector<SId2LoadedSet*> m_Sets;
    // The first parameter's name of each processed reply, "" without one.
    std::vector<std::string> m_Tags;
    int m_First = 0;
    int m_Failed = 0, m_Restarted = 0, m_Ends = 0;
    size_t m_Bytes = 0;

    using CId2ReaderBase::m_SerialCounter;
    using CId2ReaderBase::m_Processors;
    using CId2ReaderBase::x_AssignSerialNumbers;

    bool LoadSeq_idSeq_ids(CReaderRequestResult&, const CSeq_id_Handle&) override { return false; }
    bool LoadBlobState(CReaderRequestResult&, const CBlob_id&) override { return false; }
    bool LoadBlobVersion(CReaderRequestResult&, const CBlob_id&) override { return false; }
    using CReader::LoadBlob;
    bool LoadBlob(CReaderRequestResult&, const CBlob_id&) override { return false; }

protected:
    std::string x_ConnDescription(TConn conn) const override
    {
        return " (conn " + std::to_string(conn) + ")";
    }
    void x_SendPacket(TConn, const CID2_Request_Packet& packet) override
    {
        if (m_FailSend) {
            VORN_THROW(CLoaderException, eOtherError, "wire down");
        }
        CRef<CID2_Request_Packet> copy(new CID2_Request_Packet);
        copy->Assign(packet);
        m_Sent.push_back(copy);
        // Offsets count from the first request that really went out. When a processor has taken
        // the first one away, that is a later request of the original packet. front() needs a
        // packet that is not empty.
        m_First = packet.Get().front()->GetSerial_number();
    }
    void x_ReceiveReply(TConn, CID2_Reply& reply) override
    {
        // A script that runs out ends the exchange with an exception, so a loop that reads too
        // much shows up as a failure instead of a hang.
        if (m_Script.empty()) {
            VORN_THROW(CLoaderException, eOtherError, "script ended");
        }
        SStep s = m_Script.front();
        m_Script.pop_front();
        m_Bytes += m_BytesPerReply;
        reply.SetSerial_number(m_First + s.offset);
        if (s.end) {
            reply.SetEnd_of_reply();
        }
        if (s.error_severity) {
            CRef<CID2_Error> e(new CID2_Error);
            e->SetSeverity(CID2_Error::TSeverity(s.error_severity));
            if (s.message) {
                e->SetMessage(s.message);
            }
            reply.SetError().push_back(e);
        }
        if (s.discard) {
            reply.SetDiscard(CID2_Reply::eDiscard_reply);
        }
        if (s.empty) {
            reply.SetReply().SetEmpty();
        } else {
            reply.SetReply().SetInit();
        }
    }
    void x_EndOfPacket(TConn) override { ++m_Ends; }
    size_t x_ReceivedBytes(TConn) const override { return m_Bytes; }
    void x_ProcessReply(CReaderRequestResult&, SId2LoadedSet& loaded,
                        const CID2_Reply& reply) override
    {
        m_Events.push_back("p" + std::to_string(x_Index(loaded)));
        m_Tags.push_back(reply.IsSetParams() && !reply.GetParams().Get().empty()
                             ? reply.GetParams().Get().front()->GetName() : "");
    }
    void x_UpdateLoadedSet(CReaderRequestResult&, SId2LoadedSet& loaded,
                           const SAnnotSelector*) override
    {
        m_Events.push_back("c" + std::to_string(x_Index(loaded)));
    }
    void x_DisconnectAtSlot(TConn, bool failed) override { ++(failed ? m_Failed : m_Restarted); }
    void x_AddConnectionSlot(TConn) override {}
    void x_RemoveConnectionSlot(TConn) override {}
    void x_ConnectAtSlot(TConn) override {}

private:
    // Numbers the sets by first appearance, not by place in the packet: if the second request is
    // answered first, its set gets index 0 and the first request's gets 1.
    int x_Index(SId2LoadedSet& loaded)
    {
        for (size_t i = 0; i < m_Sets.size(); ++i) {
            if (m_Sets[i] == &loaded) {
                return int(i);
            }
        }
        m_Sets.push_back(&loaded);
        return int(m_Sets.size() - 1);
    }
};

CRef<CID2_Request_Packet> Packet(int n, bool init = false)
{
    CRef<CID2_Request_Packet> packet(new CID2_Request_Packet);
    for (int i = 0; i < n; ++i) {
        CRef<CID2_Request> r(new CID2_Request);
        if (init) {
            r->SetRequest().SetInit();
        } else {
            r->SetRequest().SetGet_packages();
        }
        packet->Set().push_back(r);
    }
    return packet;
}

std::vector<std::string> ParamNames(const CID2_Request& r)
{
    std::vector<std::string> names;
    if (r.IsSetParams()) {
        for (const CRef<CID2_Param>& p : r.GetParams().Get()) {
            names.push_back(p->GetName());
        }
    }
    return names;
}

struct Id2ExchangeTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(10)};
    CTestRequestResult result{*dispatcher, *manager, *ds};
    CRef<CScriptedId2Reader> reader{new CScriptedId2Reader};

    void Run(int requests, std::deque<SStep> script)
    {
        reader->m_Script = std::move(script);
        CRef<CID2_Request_Packet> packet = Packet(requests);
        reader->x_ProcessPacket(result, *packet, nullptr);
    }
    // Returns the code of the expected CLoaderException and, if asked, its text. ADD_FAILURE is
    // used because FAIL returns without a value and does not compile here; eNotImplemented then
    // only fills the return.
    CLoaderException::EErrCode Fails(int requests, std::deque<SStep> script,
                                     std::string* message = nullptr)
    {
        try {
            Run(requests, std::move(script));
        } catch (const CLoaderException& e) {
            if (message) {
                *message = e.GetMsg();
            }
            return e.GetErrCode();
        }
        ADD_FAILURE() << "the exchange did not fail";
        return CLoaderException::eNotImplemented;
    }
};

} // namespace

TEST_F(Id2ExchangeTest, RepliesGoToTheirRequestAndCommitOnTheFinalOne)
{
    // 8 partial, 7 final, 8 final: nothing more is read.
    Run(2, {{1, false}, {0, true}, {1, true}, {0, true}});
    // The first reply has offset 1, so p0 is the second request and p1 the first. Each c follows a
    // reply with the end mark, and the last step stays in the script because no request is open by
    // then.
    EXPECT_EQ((std::vector<std::string>{"p0", "p1", "c1", "p0", "c0"}), reader->m_Events);
    ASSERT_EQ(2u, reader->m_Sets.size());
    EXPECT_EQ(1u, reader->m_Script.size());
    EXPECT_EQ(1, reader->m_Ends);
    EXPECT_EQ(0, reader->m_Failed);
}

TEST_F(Id2ExchangeTest, DiscardedRepliesNeverCount)
{
    // The discarded reply carries an end mark, yet it must neither be processed nor close its
    // request, so two more replies are read.
    SStep discard{0, true};
    discard.discard = true;
    Run(1, {discard, {0, false}, {0, true}});
    EXPECT_EQ((std::vector<std::string>{"p0", "p0", "c0"}), reader->m_Events);
}

TEST_F(Id2ExchangeTest, EmptyPacketSendsNothing)
{
    Run(0, {});
    EXPECT_TRUE(reader->m_Sent.empty());
    EXPECT_EQ(0, reader->m_Ends);
}

TEST_F(Id2ExchangeTest, UnattributableReplies)
{
    // Offset 5 lies outside a packet of two requests. The init body matters, as an empty reply
    // with such a number would be skipped.
    SStep busy{5, false};
    busy.empty = false;
    // Holds "timed" before "out", in mixed case and with words between, and is expected to count
    // as a timeout, which restarts the connection and asks for a repeat. The next one has the
    // words in the other order and is a plain failure.
    SStep timed{9, false, 3, "Connection TIMED the server out"};
    SStep out_first{9, false, 3, "out of time, timed"};
    SStep server{-1, false, 4, "down"};
    struct {
        const char* what;
        std::deque<SStep> script;
        CLoaderException::EErrCode code;
        const char* message;
        int restarted;
    } cases[] = {
        {"done already", {{0, true}, busy}, CLoaderException::eOtherError,
         "CId2ReaderBase: bad reply serial number:  (conn 0)", 0},
        {"beyond the packet", {busy}, CLoaderException::eOtherError,
         "CId2ReaderBase: bad reply serial number:  (conn 0)", 0},
        {"timed then out", {timed}, CLoaderException::eRepeatAgain,
         "CId2ReaderBase: connection timed out (conn 0)", 1},
        {"out before timed", {out_first}, CLoaderException::eConnectionFailed,
         "CId2ReaderBase: connection failed (conn 0)", 0},
        {"failed server below", {server}, CLoaderException::eConnectionFailed,
         "CId2ReaderBase: connection failed (conn 0)", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        reader.Reset(new CScriptedId2Reader);
        std::string message;
        EXPECT_EQ(c.code, Fails(2, c.script, &message));
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(c.restarted, reader->m_Restarted);
        // Exactly one of the two ways to disconnect is expected: a timeout restarts, the other
        // cases fail, and in none of them is the packet ended.
        EXPECT_EQ(1 - c.restarted, reader->m_Failed);
        EXPECT_EQ(0, reader->m_Ends);
    }
}

TEST_F(Id2ExchangeTest, EmptyUnattributableReplyIsSkipped)
{
    Run(1, {{3, true}, {0, true}});
    EXPECT_EQ((std::vector<std::string>{"p0", "c0"}), reader->m_Events);
}

TEST_F(Id2ExchangeTest, TransportFailuresBecomeConnectionFailures)
{
    std::string message;
    // The script is empty, so the first read throws eOtherError; the base turns it into a
    // connection failure with its own text.
    EXPECT_EQ(CLoaderException::eConnectionFailed, Fails(1, {}, &message));
    EXPECT_EQ("reply deserialization failed:  (conn 0)", message);
    reader->m_FailSend = true;
    EXPECT_EQ(CLoaderException::eConnectionFailed, Fails(1, {}, &message));
    EXPECT_EQ("failed to send request:  (conn 0)", message);
}

TEST_F(Id2ExchangeTest, PeerCannotHoldTheExchangeForever)
{
    SStep discard{0, true};
    discard.discard = true;
    // Each script is one reply longer than its limit. Discarded replies and empty ones that fit no
    // request both fall under kMaxSkippedReplies, partial replies to an open request under
    // kMaxRepliesPerRequest.
    std::deque<SStep> discards(CId2ReaderBase::kMaxSkippedReplies + 1, discard);
    std::deque<SStep> empties(CId2ReaderBase::kMaxSkippedReplies + 1, SStep{7, true});
    std::deque<SStep> partials(CId2ReaderBase::kMaxRepliesPerRequest + 1, SStep{0, false});
    for (auto* script : {&discards, &empties, &partials}) {
        reader.Reset(new CScriptedId2Reader);
        EXPECT_EQ(CLoaderException::eConnectionFailed, Fails(1, *script));
    }
    reader.Reset(new CScriptedId2Reader);
    // One reply stays under the limit and two go over it: with a limit of 100, 51 and then 102. So
    // the first reply is processed, and the exchange fails on the second before processing it.
    reader->m_BytesPerReply = CId2ReaderBase::kMaxExchangeBytes / 2 + 1;
    std::string message;
    EXPECT_EQ(CLoaderException::eConnectionFailed,
              Fails(1, {{0, false}, {0, false}, {0, true}}, &message));
    EXPECT_EQ((std::vector<std::string>{"p0"}), reader->m_Events);
}

TEST_F(Id2ExchangeTest, SerialNumbersAndContext)
{
    CRef<CID2_Request_Packet> packet = Packet(2);
    SId2PacketInfo info;
    // Two requests from a counter of 5 get 5 and 6. Only the first request of the packet carries
    // the log parameter.
    reader->m_SerialCounter = 5;
    reader->x_AssignSerialNumbers(info, *packet);
    EXPECT_EQ(5, info.first_serial);
    EXPECT_EQ(6, packet->Get().back()->GetSerial_number());
    EXPECT_EQ((std::vector<std::string>{"log:vorn_phid"}), ParamNames(*packet->Get().front()));
    EXPECT_TRUE(ParamNames(*packet->Get().back()).empty());

    // Past the 32-bit range the numbering starts again from 1.
    reader->m_SerialCounter = 0x7fffffffLL - 1;
    // Numbers from 0x7ffffffe would reach 0x80000000 with the third request, which does not fit a
    // signed 32-bit serial. The whole packet starts at 1 instead, so its numbers stay consecutive.
    packet = Packet(3);
    reader->x_AssignSerialNumbers(info, *packet);
    EXPECT_EQ(1, info.first_serial);
    EXPECT_EQ(3, info.remaining_count);

    packet = Packet(1, true);
    reader->x_AssignSerialNumbers(info, *packet);
    const CID2_Request& init = *packet->Get().front();
    std::vector<std::string> names = ParamNames(init);
    // Stops the test here if there are fewer, because names[1] and the second parameter are read
    // below. Other parameters may stand between the second and the last.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ("log:client_name", names[0]);
    EXPECT_EQ("id2:allow", names[1]);
    EXPECT_EQ("log:vorn_phid", names.back());
    const auto& v = (*++init.GetParams().Get().begin())->GetValue();
    std::vector<std::string> allow(v.begin(), v.end());
    EXPECT_EQ((std::vector<std::string>{"*.blob-state", "qel-wgs"}), allow);
}

namespace {

// Answers every request itself; with `open` its replies leave one request open.
class CAnsweringProcessor : public CID2Processor
{
public:
    explicit CAnsweringProcessor(bool open) : m_Open(open) {}
    CRef<CID2ProcessorPacketContext> ProcessPacket(CID2ProcessorContext*,
                                                   CID2_Request_Packet& packet,
                                                   TReplies& replies) override
    {
        for (const CRef<CID2_Request>& r : packet.Get()) {
            CRef<CID2_Reply> reply(new CID2_Reply);
            reply->SetSerial_number(r->GetSerial_number());
            reply->SetReply().SetEmpty();
            if (!m_Open) {
                reply->SetEnd_of_reply();
            }
            replies.push_back(reply);
        }
        // Requests left in the packet would be sent on; clearing it says that there is nothing to
        // send.
        packet.Set().clear();
        return CRef<CID2ProcessorPacketContext>();
    }
    bool m_Open;
};

} // namespace

TEST_F(Id2ExchangeTest, ProcessorAnswersEverything)
{
    // Put straight into the reader's list, past the configured chain, so no factory is needed; the
    // context may be null because this processor ignores it.
    reader->m_Processors.push_back({CRef<CID2Processor>(new CAnsweringProcessor(false)),
                                    CRef<CID2ProcessorContext>()});
    // The script is empty, so a single read would fail the exchange; that it succeeds shows the
    // replies came from the processor alone.
    Run(2, {});
    EXPECT_TRUE(reader->m_Sent.empty());
    EXPECT_EQ((std::vector<std::string>{"p0", "c0", "p1", "c1"}), reader->m_Events);
    EXPECT_EQ(0, reader->m_Ends);

    // Nothing was sent, so nothing can be read for the request left open.
    reader.Reset(new CScriptedId2Reader);
    reader->m_Processors.push_back({CRef<CID2Processor>(new CAnsweringProcessor(true)),
                                    CRef<CID2ProcessorContext>()});
    std::string message;
    EXPECT_EQ(CLoaderException::eOtherError, Fails(1, {}, &message));
    EXPECT_EQ("CId2ReaderBase: no connection for an open request", message);
}

namespace vorn {
namespace objects {
VORN_PARAM_DECL(std::string, VELBRIN, ID2_PROCESSOR);
} // namespace objects
} // namespace vorn

namespace {

// Names of processor drivers separated by semicolons. A reader builds its chain from them when it
// is constructed, so the list has to be set before the reader is made.
typedef VORN_PARAM_TYPE(VELBRIN, ID2_PROCESSOR) TProcessorList;

// Every call the chain's processors see, in order, as "<driver>:<call>".
std::vector<std::string> s_Calls;

// tag becomes the name of the reply's first parameter, which the reader records in m_Tags. That
// lets a test tell replies made by a processor from scripted ones.
CRef<CID2_Reply> TaggedReply(int serial, bool end, const char* tag)
{
    CRef<CID2_Reply> reply(new CID2_Reply);
    reply->SetSerial_number(serial);
    CRef<CID2_Param> param(new CID2_Param);
    param->SetName(tag);
    reply->SetParams().Set().push_back(param);
    if (end) {
        reply->SetEnd_of_reply();
    }
    reply->SetReply().SetEmpty();
    return reply;
}

// "first" and "second" pass everything on; "editor" answers the first
// request of a packet itself, drops partial replies and turns each final
// reply into an added partial one and a replacing final one.
class CChainProcessor : public CID2Processor
{
public:
    explicit CChainProcessor(const std::string& name) : m_Name(name) {}

    CRef<CID2ProcessorContext> CreateContext(void) override
    {
        s_Calls.push_back(m_Name + ":context");
        m_Context.Reset(new CID2ProcessorContext);
        return m_Context;
    }
    CRef<CID2ProcessorPacketContext> ProcessPacket(CID2ProcessorContext* context,
                                                   CID2_Request_Packet& packet,
                                                   TReplies& replies) override
    {
        EXPECT_EQ(m_Context.GetPointer(), context);
        const CID2_Request& first = *packet.Get().front();
        // The init packet comes while the reader is being built, with no serial number yet but
        // with the client name already in place. Even the editor leaves it alone, and no packet
        // context is made for it.
        if (first.GetRequest().IsInit()) {
            EXPECT_FALSE(first.IsSetSerial_number());
            EXPECT_EQ("log:client_name", ParamNames(first).front());
            s_Calls.push_back(m_Name + ":init");
            return CRef<CID2ProcessorPacketContext>();
        }
        s_Calls.push_back(m_Name + ":packet" + std::to_string(packet.Get().size()));
        if (m_Name == "editor") {
            // first refers into the packet, so its serial number has to be read before pop_front()
            // drops the request.
            replies.push_back(TaggedReply(first.GetSerial_number(), true, "answered"));
            packet.Set().pop_front();
        }
        m_PacketContext.Reset(new CID2ProcessorPacketContext);
        return m_PacketContext;
    }
    void ProcessReply(CID2ProcessorContext* context, CID2ProcessorPacketContext* packet_context,
                      CID2_Reply& reply, TReplies& replies) override
    {
        EXPECT_EQ(m_Context.GetPointer(), context);
        EXPECT_EQ(m_PacketContext.GetPointer(), packet_context);
        s_Calls.push_back(m_Name + ":reply" + std::to_string(reply.GetSerial_number()));
        if (m_Name != "editor") {
            replies.push_back(CRef<CID2_Reply>(&reply));
        } else if (reply.IsSetEnd_of_reply()) {
            // Only the second reply has the end mark, so the order matters: the request closes
            // there. A partial reply matches neither branch and disappears.
            replies.push_back(TaggedReply(reply.GetSerial_number(), false, "added"));
            replies.push_back(TaggedReply(reply.GetSerial_number(), true, "replaced"));
        }
    }

private:
    std::string m_Name;
    CRef<CID2ProcessorContext> m_Context;
    CRef<CID2ProcessorPacketContext> m_PacketContext;
};

// "null" is offered but never made.
class CChainProcessorCF : public IClassFactory<CID2Processor>
{
public:
    CID2Processor* CreateInstance(const std::string& driver, CVersionInfo,
                                  const TPluginManagerParamTree*) const override
    {
        return driver == "null" ? nullptr : new CChainProcessor(driver);
    }
    void GetDriverVersions(TDriverList& list) const override
    {
        // An offered name resolves to a factory, so "null" fails at creation, while a name not in
        // this list fails at lookup.
        for (const char* name : {"first", "second", "editor", "null"}) {
            list.push_back(SDriverInfo(name, CInterfaceVersion<CID2Processor>::GetVersion()));
        }
    }
};

void ChainEntryPoint(CPluginManager<CID2Processor>::TEntryPointDrivers& drivers,
                     CPluginManager<CID2Processor>::EEntryPointRequest request)
{
    CChainProcessorCF::TDriverList offered;
    CChainProcessorCF().GetDriverVersions(offered);
    if (request == CPluginManager<CID2Processor>::eGetFactoryInfo) {
        for (const SDriverInfo& d : offered) {
            drivers.push_back(CPluginManager<CID2Processor>::SEntryPointDriver(d.name, d.version));
        }
    } else if (!drivers.empty()) {
        // one factory serves every driver
        drivers.front().factory = new CChainProcessorCF;
    }
}

struct Id2ChainTest : public Id2ExchangeTest
{
    void SetUp(void) override
    {
        // SetUp runs after the fixture's members are built, so the reader made there knows nothing
        // of these drivers; Chain() makes a new one.
        GetStoredPluginManager<CID2Processor>().RegisterWithEntryPoint(ChainEntryPoint);
    }
    // The default belongs to the process, so a chain left in it would turn up in readers of later
    // tests.
    void TearDown(void) override { TProcessorList::SetDefault(""); }

    void Chain(const std::string& names)
    {
        // The order counts: the list is set before the reader that uses it is made, and s_Calls is
        // cleared before the constructor takes the init packet through the chain. After Chain() it
        // holds just those start-up calls.
        TProcessorList::SetDefault(names);
        s_Calls.clear();
        reader.Reset(new CScriptedId2Reader);
    }
};

} // namespace

TEST_F(Id2ChainTest, WithoutProcessorsPacketsGoStraightOut)
{
    Chain("");
    EXPECT_TRUE(reader->m_Processors.empty());
    Run(1, {{0, true}});
    EXPECT_EQ(1u, reader->m_Sent.size());
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(Id2ChainTest, PacketsGoDownTheChainAndRepliesComeBackUp)
{
    Chain("first;second");
    ASSERT_EQ(2u, reader->m_Processors.size());
    EXPECT_EQ((std::vector<std::string>{"first:context", "first:init", "second:context",
                                        "second:init"}),
              s_Calls);
    s_Calls.clear();
    Run(2, {{0, true}, {1, true}});
    // Packets pass first and then second, replies second and then first. The numbers after "reply"
    // are serial numbers, which start at 1 in a new reader.
    EXPECT_EQ((std::vector<std::string>{"first:packet2", "second:packet2", "second:reply1",
                                        "first:reply1", "second:reply2", "first:reply2"}),
              s_Calls);
    EXPECT_EQ((std::vector<std::string>{"p0", "c0", "p1", "c1"}), reader->m_Events);
    EXPECT_EQ(1u, reader->m_Sent.size());
}

TEST_F(Id2ChainTest, UnloadableNamesAreReportedAndSkipped)
{
    // In each list "first" is the only name that loads, before or after the bad one. A trailing
    // semicolon yields an empty name, which is reported like an unknown one, and "../first" is
    // looked up as it stands, not cut down to "first".
    struct {
        const char* list;
        const char* name;
        const char* why;
    } cases[] = {
        {"nosuch;first", "nosuch", "Cannot resolve class factory (unknown driver: nosuch)."},
        {"null;first", "null", "Cannot create a driver instance (driver: null)."},
        {"first;", "", "Cannot resolve class factory (unknown driver: )."},
        {"../first;first", "../first", "(unknown driver: ../first)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Has to exist before Chain(), because the errors are posted while the reader is
        // constructed.
        vorn_test::CDiagCapture capture;
        Chain(c.list);
        const std::string prefix =
            std::string("CId2ReaderBase: cannot load ID2 processor ") + c.name + ": ";
        const std::vector<vorn_test::SCaptured> posts = capture.Posts();
        const vorn_test::SCaptured* post = vorn_test::FindPost(posts, prefix);
        ASSERT_TRUE(post);
        EXPECT_EQ(eDiag_Error, post->severity);
        EXPECT_EQ(1411, post->err_code);
        EXPECT_EQ(15, post->err_subcode);
        EXPECT_NE(std::string::npos, post->text.find(c.why)) << post->text;
        ASSERT_EQ(1u, reader->m_Processors.size());
        EXPECT_EQ((std::vector<std::string>{"first:context", "first:init"}), s_Calls);
    }
}

TEST_F(Id2ChainTest, ProcessorAnswersDropsReplacesAndAddsReplies)
{
    Chain("editor");
    s_Calls.clear();
    // offsets count from the first request sent
    Run(3, {{0, false}, {0, true}, {1, true}});
    ASSERT_EQ(1u, reader->m_Sent.size());
    const auto& sent = reader->m_Sent.front()->Get();
    ASSERT_EQ(2u, sent.size());
    // The editor has answered request 1, so the packet sent begins with 2 and the script's offset
    // 0 means serial 2.
    EXPECT_EQ(2, sent.front()->GetSerial_number());
    EXPECT_EQ((std::vector<std::string>{"p0", "c0", "p1", "p1", "c1", "p2", "p2", "c2"}),
              reader->m_Events);
    // One answer for request 1, then an added and a replacing reply each for 2 and 3. The partial
    // reply to 2 was dropped, so no tag stands for it, though it was read and shows among the
    // calls.
    EXPECT_EQ((std::vector<std::string>{"answered", "added", "replaced", "added", "replaced"}),
              reader->m_Tags);
    EXPECT_EQ((std::vector<std::string>{"editor:packet3", "editor:reply2", "editor:reply2",
                                        "editor:reply3"}),
              s_Calls);
    EXPECT_TRUE(reader->m_Script.empty());
}

TEST_F(Id2ChainTest, AnsweredPacketOpensNoConnection)
{
    Chain("editor;first");
    s_Calls.clear();
    // An empty script makes a read throw, so the run passes only if the editor's answer is enough.
    Run(1, {});
    EXPECT_TRUE(reader->m_Sent.empty());
    EXPECT_EQ(0, reader->m_Ends);
    EXPECT_EQ((std::vector<std::string>{"p0", "c0"}), reader->m_Events);
    // the second processor sees neither the emptied packet nor the answer
    EXPECT_EQ((std::vector<std::string>{"editor:packet1"}), s_Calls);
}
