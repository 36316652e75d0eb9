/*
 * Supplies the neutral base behaviour of a request processor, a writer that keeps every write as a
 * separate octet string, and the creation of processors by driver name. The base packet step hands
 * the packet to ProcessSomeRequests, and the base reply step passes a reply on unchanged.
 * CreateID2Processor gets a factory from the stored plug-in manager and throws instead of
 * returning null. The resolver getter at the end sets the library name prefix for plug-ins.
 */
#include <objects/id2/id2processor.hpp>

#include <corelib/plugin_manager_store.hpp>

#include <memory>

namespace vorn {
namespace objects {

CID2Processor::TReplies CID2Processor::ProcessSomeRequests(CID2_Request_Packet& /*packet*/,
                                                           CID2ProcessorResolver* /*resolver*/)
{
    return TReplies();
}

int CID2Processor::ProcessRequest(TReplies& /*replies*/, CID2_Request& /*request*/,
                                  CID2ProcessorResolver* /*resolver*/)
{
    return 0;
}

bool CID2Processor::NeedToProcessReplies(void) const
{
    return false;
}

CRef<CID2ProcessorContext> CID2Processor::CreateContext(void)
{
    return CRef<CID2ProcessorContext>();
}

// Assigns to replies instead of appending, so what the caller's list held is dropped. The resolver
// passed on is null, and so is the returned packet context; overrides and callers must accept
// that.
CRef<CID2ProcessorPacketContext> CID2Processor::ProcessPacket(CID2ProcessorContext* /*context*/,
                                                              CID2_Request_Packet& packet,
                                                              TReplies& replies)
{
    // through the virtual table, so that a processor overriding only
    // ProcessSomeRequests is served
    replies = ProcessSomeRequests(packet, 0);
    return CRef<CID2ProcessorPacketContext>();
}

void CID2Processor::ProcessReply(CID2ProcessorContext* /*context*/,
                                 CID2ProcessorPacketContext* /*packet_context*/,
                                 CID2_Reply& reply, TReplies& replies)
{
    // The list shares the caller's object, not a copy, so reply must be a reference-counted heap
    // object.
    replies.push_back(CRef<CID2_Reply>(&reply));
}

ERW_Result COctetStringSequenceWriter::Write(const void* buf, size_t count,
                                             size_t* bytes_written)
{
    const char* from = static_cast<const char*>(buf);
    // The unique_ptr owns the piece until the list has taken the pointer, so nothing leaks if
    // push_back throws. A count of zero still adds an empty piece.
    std::unique_ptr<std::vector<char>> piece(new std::vector<char>(from, from + count));
    m_Data.push_back(piece.get());
    piece.release();
    if (bytes_written) {
        *bytes_written = count;
    }
    return eRW_Success;
}

// Write stores its bytes at once, so nothing is left to flush.
ERW_Result COctetStringSequenceWriter::Flush(void)
{
    return eRW_Success;
}

CRef<CID2Processor> CreateID2Processor(const std::string& driver)
{
    typedef CInterfaceVersion<CID2Processor> TVersion;
    if (driver.empty()) {
        // the manager would take an empty name for any driver at all
        VORN_THROW(CPluginManagerException, eResolveFailure,
                   "Cannot resolve class factory (unknown driver: ).");
    }
    CPluginManager<CID2Processor>& pm = GetStoredPluginManager<CID2Processor>();
    const std::string name = pm.GetSubstituteDriver(driver);
    CRef<CID2Processor> processor(
        pm.GetFactory(name, TVersion::GetVersion())->CreateInstance(name, TVersion::GetVersion(),
                                                                    0));
    // A factory may return null for a name it does not serve. The message gives the driver asked
    // for, not its substitute.
    if (!processor) {
        VORN_THROW(CPluginManagerException, eNullInstance,
                   "Cannot create a driver instance (driver: " + driver + ").");
    }
    return processor;
}

} // namespace objects

CPluginManager_DllResolver* CDllResolver_Getter<objects::CID2Processor>::operator()(void)
{
    CPluginManager_DllResolver* resolver =
        new CPluginManager_DllResolver(CInterfaceVersion<objects::CID2Processor>::GetName(),
                                       std::string(), CVersionInfo(CVersionInfo::kVersionZero),
                                       CDll::eUnloadOnDestroy);
    // The resolver turns this into libvorn, giving names such as
    // libvorn_id2proc_noop-dll.so.2.0.0.
    resolver->SetDllNamePrefix("vorn");
    return resolver;
}

} // namespace vorn
