// ID2 replies as a server sends them, one binary ASN.1 ID2-Reply after the
// other, answering a packet of three requests numbered 1 to 3: the synonyms
// of gi 5, its blob ids, and blob (4,100) with its data.  The reader base
// processes them into a request of its own.  Refusals are exceptions of the
// toolkit; anything else is a fault.
#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Get_Blob_Details.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/objistr.hpp>
#include <corelib/vorndiag.hpp>

#include "../../src/objtools/data_loaders/velbrin/test/request_fixture.hpp"

#include <cstdint>
#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Plays the input back as the replies of a connection: the reader decodes them one by one from a
// single in-memory stream while the base class processes the packet built here. Sending and
// connecting do nothing, so what the reader receives comes from the input alone. The entry point
// gives the reader its dispatcher, has it help build the packet, and then runs both against a
// fresh request result.
class CInputId2Reader : public CId2ReaderBase
{
public:
    CInputId2Reader(const uint8_t* data, size_t size)
        : m_In(CObjectIStream::CreateFromBuffer(eSerial_AsnBinary,
                                                reinterpret_cast<const char*>(data), size))
    {
        // Connections would all share m_In, so the reader is given just one.
        SetMaximumConnections(1);
    }

protected:
    std::string x_ConnDescription(TConn) const override { return std::string(); }
    void x_SendPacket(TConn, const CID2_Request_Packet&) override {}
    void x_ReceiveReply(TConn conn, CID2_Reply& reply) override
    {
        // The base class's overload does the decoding, from m_In whatever the connection; the
        // stream keeps its position, so each call takes up where the last one stopped.
        CId2ReaderBase::x_ReceiveReply(*m_In, conn, reply);
    }
    void x_AddConnectionSlot(TConn) override {}
    void x_RemoveConnectionSlot(TConn) override {}
    void x_ConnectAtSlot(TConn) override {}

private:
    std::unique_ptr<CObjectIStream> m_In;
};

CRef<CID2_Request_Packet> s_Packet(CId2ReaderBase& reader)
{
    CSeq_id gi("gi|5");
    CRef<CID2_Request_Packet> packet(new CID2_Request_Packet);
    CRef<CID2_Request> ids(new CID2_Request);
    ids->SetRequest().SetGet_seq_id().SetSeq_id().SetSeq_id().Assign(gi);
    ids->SetRequest().SetGet_seq_id().SetSeq_id_type(
        CID2_Request_Get_Seq_id::eSeq_id_type_all);
    packet->Set().push_back(ids);
    CRef<CID2_Request> blob_ids(new CID2_Request);
    // The reader's own conversion fills in the id, here and for the blob below, which is why
    // building the packet takes a reader.
    reader.x_SetResolve(blob_ids->SetRequest().SetGet_blob_id(), gi);
    packet->Set().push_back(blob_ids);
    CRef<CID2_Request> blob(new CID2_Request);
    CID2_Request_Get_Blob_Info& info = blob->SetRequest().SetGet_blob_info();
    reader.x_SetResolve(info.SetBlob_id().SetBlob_id(), CBlob_id(4, 100));
    // Calling the setter is enough to make this member present, so the request asks for the blob's
    // data too.
    info.SetGet_data();
    packet->Set().push_back(blob);
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<CDataSource> ds(new CDataSource);
    CRef<CVBInfoManager> manager(new CVBInfoManager(10));
    {
        // The inner block destroys the result and drops the local reader reference before the
        // dispatcher, data source and manager above are released.
        testing::CTestRequestResult result(*dispatcher, *manager, *ds);
        CRef<CInputId2Reader> reader(new CInputId2Reader(data, size));
        reader->SetDispatcher(dispatcher.GetPointer());
        CRef<CID2_Request_Packet> packet = s_Packet(*reader);
        try {
            reader->x_ProcessPacket(result, *packet, nullptr);
        } catch (const CException&) {
        }
    }
    return 0;
}
