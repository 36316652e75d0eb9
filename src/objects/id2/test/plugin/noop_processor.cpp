// A processor that changes nothing and notes every call, for the tests
// that load processors as plug-ins.  Its symbols from the objects library
// are taken from the test program that loads it.

#include <objects/id2/id2processor.hpp>

#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// One log for the whole loaded library: all processor instances append to it and nothing clears
// it. Each entry ends in a semicolon, so the order of calls can be read back.
std::string s_Calls;

class CNoopProcessor : public CID2Processor
{
public:
    TReplies ProcessSomeRequests(CID2_Request_Packet& packet,
                                 CID2ProcessorResolver* resolver) override
    {
        s_Calls += resolver ? "some(resolver);" : "some;";
        return CID2Processor::ProcessSomeRequests(packet, resolver);
    }
    CRef<CID2ProcessorContext> CreateContext(void) override
    {
        s_Calls += "context;";
        return CRef<CID2ProcessorContext>(new CID2ProcessorContext);
    }
    // Logs before calling the base, whose packet step calls ProcessSomeRequests virtually with a
    // null resolver. One call therefore leaves "packet;some;" in the log. The non-null context
    // returned lets ProcessReply show whether the caller handed it back.
    CRef<CID2ProcessorPacketContext> ProcessPacket(CID2ProcessorContext* context,
                                                   CID2_Request_Packet& packet,
                                                   TReplies& replies) override
    {
        s_Calls += context ? "packet;" : "packet(no context);";
        CID2Processor::ProcessPacket(context, packet, replies);
        return CRef<CID2ProcessorPacketContext>(new CID2ProcessorPacketContext);
    }
    void ProcessReply(CID2ProcessorContext* context, CID2ProcessorPacketContext* packet_context,
                      CID2_Reply& reply, TReplies& replies) override
    {
        s_Calls += packet_context ? "reply;" : "reply(no packet);";
        CID2Processor::ProcessReply(context, packet_context, reply, replies);
    }
};

class CNoopProcessorCF : public IClassFactory<CID2Processor>
{
public:
    CID2Processor* CreateInstance(const std::string& driver, CVersionInfo,
                                  const TPluginManagerParamTree*) const override
    {
        // Null for other names; CreateID2Processor turns that into an exception.
        return driver == "noop" ? new CNoopProcessor : nullptr;
    }
    void GetDriverVersions(TDriverList& list) const override
    {
        list.push_back(SDriverInfo("noop", CInterfaceVersion<CID2Processor>::GetVersion()));
    }
};

} // namespace

extern "C" {

// The name must match what the resolver builds from the interface id2proc and the driver noop. C
// linkage keeps it unmangled, so it can be looked up by that text.
void VORN_EntryPoint_id2proc_noop(CPluginManager<CID2Processor>::TEntryPointDrivers& drivers,
                                  CPluginManager<CID2Processor>::EEntryPointRequest request)
{
    PluginEntryPoint<CNoopProcessorCF>(drivers, request);
}

// The pointer leads into s_Calls and is good only until the next logged call changes the string.
const char* vorn_noop_processor_calls(void)
{
    return s_Calls.c_str();
}

}
