// The processor base behaviour, the octet-string writer, and a processor
// loaded as a plug-in and driven in the order the reader calls it.

#include <objects/id2/id2processor.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <corelib/vorndll.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Builds the smallest reply that can be told apart: a serial number and the empty reply kind.
CRef<CID2_Reply> s_Reply(int serial)
{
    CRef<CID2_Reply> reply(new CID2_Reply);
    reply->SetSerial_number(serial);
    reply->SetReply().SetEmpty();
    return reply;
}

// Overrides ProcessSomeRequests alone, to show that the base packet step reaches it. It counts its
// calls and remembers whether any of them brought a resolver.
class CSomeOnly : public CID2Processor
{
public:
    TReplies ProcessSomeRequests(CID2_Request_Packet& packet,
                                 CID2ProcessorResolver* resolver) override
    {
        ++m_Calls;
        m_SawResolver = m_SawResolver || resolver;
        // The packet must hold at least one request, since pop_front on an empty list is
        // undefined.
        packet.Set().pop_front();   // answered here, not passed on
        return TReplies(1, s_Reply(99));
    }
    int m_Calls = 0;
    bool m_SawResolver = false;
};

// Makes a packet of init requests with serial numbers from 1 up to the given count; zero gives an
// empty packet.
CRef<CID2_Request_Packet> s_Packet(int requests)
{
    CRef<CID2_Request_Packet> packet(new CID2_Request_Packet);
    for (int i = 1; i <= requests; ++i) {
        CRef<CID2_Request> r(new CID2_Request);
        r->SetSerial_number(i);
        r->SetRequest().SetInit();
        packet->Set().push_back(r);
    }
    return packet;
}

// The process-wide manager, allowed to load libraries from the test plug-in
// directory only.
CPluginManager<CID2Processor>& s_PluginManager(void)
{
    // The lambda runs once, on the first call. Tests call this function before CreateID2Processor,
    // which uses the same stored manager and needs the search path to be in place.
    static CPluginManager<CID2Processor>* s_Manager = [] {
        // Library loading is enabled only while the stored manager is fetched, then switched off
        // again for the rest of the process.
        CPluginManager_DllResolver::EnableGlobally(true);
        CPluginManager<CID2Processor>* pm = &GetStoredPluginManager<CID2Processor>();
        CPluginManager_DllResolver::EnableGlobally(false);
        pm->AddDllSearchPath(VORN_ID2_PLUGIN_DIR);
        return pm;
    }();
    return *s_Manager;
}

} // namespace

TEST(Id2Processor, BaseIsNeutral)
{
    CID2Processor base;
    CRef<CID2_Request_Packet> packet = s_Packet(2);
    EXPECT_TRUE(base.ProcessSomeRequests(*packet, 0).empty());
    CID2Processor::TReplies replies{s_Reply(1), s_Reply(2)};
    // Zero is returned and nothing is added: the size check further down finds three replies, the
    // two given here plus the one from ProcessReply.
    EXPECT_EQ(0, base.ProcessRequest(replies, *packet->Set().front(), 0));
    EXPECT_FALSE(base.NeedToProcessReplies());
    EXPECT_TRUE(base.CreateContext().IsNull());
    // None of the base calls so far has taken a request out of the packet.
    EXPECT_EQ(2u, packet->Get().size());

    CRef<CID2_Reply> given = s_Reply(3);
    base.ProcessReply(0, 0, *given, replies);
    ASSERT_EQ(3u, replies.size());
    // The same object is passed on, not a copy.
    EXPECT_EQ(given.GetPointer(), replies.back().GetPointer());

    // the base packet step replaces what the list held with nothing
    EXPECT_TRUE(base.ProcessPacket(0, *packet, replies).IsNull());
    EXPECT_TRUE(replies.empty());
}

TEST(Id2Processor, OverridingSomeRequestsServesEveryPacket)
{
    CSomeOnly some;
    CID2Processor::TReplies replies{s_Reply(1), s_Reply(2)};
    CRef<CID2_Request_Packet> packet = s_Packet(3);
    // The packet starts with three requests and loses one in each round, which leaves one. The
    // reply list starts with two, yet holds one after each round, because the base step replaces
    // it.
    for (int round = 0; round < 2; ++round) {
        some.ProcessPacket(0, *packet, replies);
        ASSERT_EQ(1u, replies.size());
        EXPECT_EQ(99, replies.front()->GetSerial_number());
    }
    EXPECT_EQ(2, some.m_Calls);
    // The base packet step passes a null resolver.
    EXPECT_FALSE(some.m_SawResolver);
    EXPECT_EQ(1u, packet->Get().size());
}

TEST(Id2Processor, EveryWriteIsOneOctetString)
{
    CID2_Reply_Data data;
    {
        COctetStringSequenceWriter writer(data.SetData());
        const char bytes[] = "abcdefghijkl";
        // Starts at a value no write below reports, so the checks show that the writer fills it
        // in, also with 0 for the empty write.
        size_t written = 99;
        EXPECT_EQ(eRW_Success, writer.Write(bytes, 5, &written));
        EXPECT_EQ(5u, written);
        EXPECT_EQ(eRW_Success, writer.Write(bytes, 0, &written));
        EXPECT_EQ(0u, written);
        // The byte count is optional and may be left out. 5 + 7 covers the twelve letters without
        // the closing null character.
        EXPECT_EQ(eRW_Success, writer.Write(bytes + 5, 7));
        EXPECT_EQ(eRW_Success, writer.Flush());
    }
    // the writer is gone; the data keeps and later frees the pieces
    ASSERT_EQ(3u, data.GetData().size());
    std::string joined;
    // Room for three pieces only; the size assertion above keeps the loop from writing past the
    // end.
    size_t sizes[3];
    size_t i = 0;
    for (const std::vector<char>* piece : data.GetData()) {
        sizes[i++] = piece->size();
        joined.append(piece->begin(), piece->end());
    }
    EXPECT_EQ(5u, sizes[0]);
    EXPECT_EQ(0u, sizes[1]);
    EXPECT_EQ(7u, sizes[2]);
    EXPECT_EQ("abcdefghijkl", joined);
}

TEST(Id2Processor, ResolverGetterMakesANewResolverEachCall)
{
    CDllResolver_Getter<CID2Processor> getter;
    // Each call returns a resolver that the caller must delete, so both go into a unique_ptr.
    std::unique_ptr<CPluginManager_DllResolver> a(getter()), b(getter());
    EXPECT_NE(a.get(), b.get());
    for (CPluginManager_DllResolver* r : {a.get(), b.get()}) {
        EXPECT_EQ("libvorn", r->GetDllNamePrefix());
        EXPECT_EQ("VORN_EntryPoint_id2proc_noop", r->GetEntryPointName("id2proc", "noop"));
        // The file name is put together from prefix, interface, driver and version.
        EXPECT_EQ("libvorn_id2proc_noop-dll.so.2.0.0",
                  r->GetDllName("id2proc", "noop", CVersionInfo(2, 0, 0)));
    }
}

TEST(Id2Processor, DriverNamesArePlainNamesOnly)
{
    s_PluginManager();
    // Names with path parts or wildcards must fail exactly like an unknown driver. The empty name
    // is refused earlier, by CreateID2Processor itself, but with the same wording.
    for (const char* name : {"", "..", "../noop", "/tmp/noop", "no*", "nosuchdriver",
                             "./noop"}) {
        try {
            CreateID2Processor(name);
            // Reached only if no exception came. The failure is recorded without leaving the loop,
            // so the remaining names are still tried.
            ADD_FAILURE() << name;
        } catch (const CPluginManagerException& e) {
            EXPECT_EQ("Cannot resolve class factory (unknown driver: " + std::string(name) +
                          ").",
                      e.GetMsg());
        }
    }
}

TEST(Id2Processor, PluginIsLoadedAndCalledInReaderOrder)
{
    s_PluginManager();
    CRef<CID2Processor> processor = CreateID2Processor("noop");
    ASSERT_TRUE(processor);

    // creation: the context once, then the init packet alone
    CRef<CID2ProcessorContext> context = processor->CreateContext();
    {
        CRef<CID2_Request_Packet> init = s_Packet(1);
        CID2Processor::TReplies dropped;
        // Adds "packet;some;" to the log, just as the later packet does; the replies are not used.
        processor->ProcessPacket(context.GetPointer(), *init, dropped);
    }
    // sending: the packet passes; receiving: each reply from the service
    // passes through the processor's reply step into its stage list
    CRef<CID2_Request_Packet> packet = s_Packet(2);
    CID2Processor::TReplies stage;
    CRef<CID2ProcessorPacketContext> packet_context =
        processor->ProcessPacket(context.GetPointer(), *packet, stage);
    EXPECT_EQ(2u, packet->Get().size());
    EXPECT_TRUE(stage.empty());
    for (int serial = 1; serial <= 2; ++serial) {
        CRef<CID2_Reply> from_service = s_Reply(serial);
        // The base reply step appends, so the stage list is cleared after each round to keep the
        // expected size at one.
        processor->ProcessReply(context.GetPointer(), packet_context.GetPointer(), *from_service, stage);
        ASSERT_EQ(1u, stage.size());
        EXPECT_EQ(from_service.GetPointer(), stage.front().GetPointer());
        stage.clear();
    }

    // Opening a library that is already loaded gives the same image, so its log is the one the
    // processor wrote to. It is kept loaded because processor is destroyed after this object and
    // still needs the code.
    CDll same(std::string(VORN_ID2_PLUGIN_DIR) + "/libvorn_id2proc_noop_2_0_0-dll.so",
              CDll::fLoadAtCreation | CDll::fKeepLoaded);
    // The cast is unchecked, so the type must match the function exported by the plug-in.
    auto calls = reinterpret_cast<const char* (*)(void)>(
        same.GetEntryPoint("vorn_noop_processor_calls").func);
    ASSERT_TRUE(calls);
    // Each ProcessPacket call gives two entries, as the base calls ProcessSomeRequests in turn.
    // The log covers the whole process, so this holds only if no earlier test has called a noop
    // processor.
    EXPECT_EQ(std::string("context;packet;some;packet;some;reply;reply;"), calls());
}
