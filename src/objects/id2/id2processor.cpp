#include <objects/id2/id2processor.hpp>

#include <corelib/vornmtx.hpp>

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
    replies.push_back(CRef<CID2_Reply>(&reply));
}

ERW_Result COctetStringSequenceWriter::Write(const void* buf, size_t count,
                                             size_t* bytes_written)
{
    const char* from = static_cast<const char*>(buf);
    std::unique_ptr<std::vector<char>> piece(new std::vector<char>(from, from + count));
    m_Data.push_back(piece.get());
    piece.release();
    if (bytes_written) {
        *bytes_written = count;
    }
    return eRW_Success;
}

ERW_Result COctetStringSequenceWriter::Flush(void)
{
    return eRW_Success;
}

namespace {

const char* const kInterface = "id2proc";

typedef CID2Processor* (*FCreateProcessor)(void);

// A driver name goes into a file name pattern: anything that could name
// another directory or widen the pattern is refused.
bool s_IsPlainDriverName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void s_CannotCreate(const std::string& driver)
{
    VORN_THROW(CPluginManagerException, eResolveFailure,
               "Cannot create a driver instance (driver: " + driver + ").");
}

} // namespace

CRef<CID2Processor> CreateID2Processor(const std::string& driver)
{
    if (!s_IsPlainDriverName(driver)) {
        s_CannotCreate(driver);
    }
    // The resolver owns the loaded libraries, so it lives as long as the
    // processors made from them: the whole process.
    static CFastMutex s_Lock;
    static std::unique_ptr<CPluginManager_DllResolver> s_Resolver;
    FCreateProcessor create = 0;
    {
        CFastMutexGuard guard(s_Lock);
        if (!s_Resolver) {
            s_Resolver.reset(CDllResolver_Getter<CID2Processor>()());
        }
        const std::string wanted = s_Resolver->GetEntryPointName(kInterface, driver);
        CDllResolver& found = s_Resolver->ResolveFile(std::vector<std::string>(), driver,
                                                      CVersionInfo(2, 0, 0));
        for (const CDllResolver::SResolvedEntry& entry : found.GetResolvedEntries()) {
            for (const CDllResolver::SNamedEntryPoint& ep : entry.entry_points) {
                if (ep.name == wanted && ep.entry_point.func) {
                    create = reinterpret_cast<FCreateProcessor>(ep.entry_point.func);
                }
            }
        }
    }
    CRef<CID2Processor> processor(create ? create() : 0);
    if (!processor) {
        s_CannotCreate(driver);
    }
    return processor;
}

} // namespace objects

CPluginManager_DllResolver* CDllResolver_Getter<objects::CID2Processor>::operator()(void)
{
    CPluginManager_DllResolver* resolver =
        new CPluginManager_DllResolver(objects::kInterface, std::string(),
                                       CVersionInfo(CVersionInfo::kVersionZero),
                                       CDll::eUnloadOnDestroy);
    resolver->SetDllNamePrefix("vorn");
    return resolver;
}

} // namespace vorn
