#ifndef OBJECTS_ID2___ID2PROCESSOR__HPP
#define OBJECTS_ID2___ID2PROCESSOR__HPP

/// @file id2processor.hpp
/// Plug-ins that sit between the retrieval reader and the service: they may
/// answer, rewrite or drop requests and filter or add replies.  Also the
/// writer that collects bytes into the octet strings of reply data.

#include <corelib/plugin_manager.hpp>
#include <corelib/reader_writer.hpp>
#include <corelib/vornobj.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

/// Lookups a processor may need while answering requests itself.
class CID2ProcessorResolver : public CObject
{
public:
    virtual ~CID2ProcessorResolver(void) {}
    virtual CRef<CID2_Reply> FindReply(const CID2_Request& request) = 0;
    virtual bool HasBlob(const CID2_Blob_Id& blob_id) = 0;
};

/// State a processor keeps for as long as the reader keeps it.
class CID2ProcessorContext : public CObject
{
public:
    virtual ~CID2ProcessorContext(void) {}
};

/// State a processor keeps for the replies of one packet.
class CID2ProcessorPacketContext : public CObject
{
public:
    virtual ~CID2ProcessorPacketContext(void) {}
};

/// The processor base: every request goes to the service and every reply
/// passes through unchanged.
class CID2Processor : public CObject
{
public:
    typedef std::vector<CRef<CID2_Reply>> TReplies;

    virtual ~CID2Processor(void) {}

    virtual TReplies ProcessSomeRequests(CID2_Request_Packet& packet,
                                         CID2ProcessorResolver* resolver);
    virtual int ProcessRequest(TReplies& replies, CID2_Request& request,
                               CID2ProcessorResolver* resolver);
    virtual bool NeedToProcessReplies(void) const;
    virtual CRef<CID2ProcessorContext> CreateContext(void);
    virtual CRef<CID2ProcessorPacketContext> ProcessPacket(CID2ProcessorContext* context,
                                                           CID2_Request_Packet& packet,
                                                           TReplies& replies);
    virtual void ProcessReply(CID2ProcessorContext* context,
                              CID2ProcessorPacketContext* packet_context,
                              CID2_Reply& reply, TReplies& replies);
};

/// Every Write becomes one octet string at the end of the list; the list
/// must outlive the writer, and its owner frees what was written.
class COctetStringSequenceWriter : public IWriter
{
public:
    explicit COctetStringSequenceWriter(CID2_Reply_Data::TData& data)
        : m_Data(data) {}

    ERW_Result Write(const void* buf, size_t count, size_t* bytes_written = 0) override;
    ERW_Result Flush(void) override;
    ~COctetStringSequenceWriter() override {}

private:
    CID2_Reply_Data::TData& m_Data;
};

/// The processor of a driver, made by the process-wide plug-in manager of
/// the interface with no parameters.  Drivers are found among registered
/// factories and, when plug-in libraries are allowed, by plain name in the
/// manager's search paths; failures throw CPluginManagerException.
CRef<CID2Processor> CreateID2Processor(const std::string& driver);

} // namespace objects

template <>
struct CInterfaceVersion<objects::CID2Processor>
{
    static const char* GetName(void) { return "id2proc"; }
    static CVersionInfo GetVersion(void) { return CVersionInfo(2, 0, 0); }
};

template <class TClass> class CDllResolver_Getter;

/// Where the libraries of the processor interface are found.
template <>
class CDllResolver_Getter<objects::CID2Processor>
{
public:
    /// A new resolver, owned by the caller.
    CPluginManager_DllResolver* operator()(void);
};

} // namespace vorn

#endif // OBJECTS_ID2___ID2PROCESSOR__HPP
