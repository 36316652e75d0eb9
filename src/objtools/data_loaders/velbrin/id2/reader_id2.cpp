/*
 * Carries ID2 packets over network streams kept in numbered connection slots, encoded as binary
 * ASN.1. x_ConnectAtSlot opens a stream through m_Connector, runs the init exchange on it, and
 * only then hands it to m_Connections. After that x_SendPacket and x_ReceiveReply find the stream
 * by slot number, and x_DisconnectAtSlot takes it out again. The class factory and the entry
 * points at the end make the reader available to the plugin manager.
 */
#include <objtools/data_loaders/velbrin/id2/reader_id2.hpp>

#include <connect/vorn_connection.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <corelib/plugin_manager_store.hpp>
#include <serial/objostr.hpp>

#include <sstream>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(std::string, VELBRIN, ID2_CGI_NAME);
VORN_PARAM_DEF_EX(std::string, VELBRIN, ID2_CGI_NAME, "", fParam_NoThread,
                  VELBRIN_ID2_CGI_NAME);
VORN_PARAM_DECL(std::string, VELBRIN, ID2_SERVICE_NAME);
VORN_PARAM_DEF_EX(std::string, VELBRIN, ID2_SERVICE_NAME, "", fParam_NoThread,
                  VELBRIN_ID2_SERVICE_NAME);
// Last place to look for the service name; its built-in default is not empty, unlike those of the
// two settings above.
VORN_PARAM_DECL(std::string, VORN, SERVICE_NAME_ID2);
VORN_PARAM_DEF_EX(std::string, VORN, SERVICE_NAME_ID2, "ID2", fParam_NoThread,
                  VELBRIN_SERVICE_NAME_ID2);

namespace {

const int kDefaultConnections = 3;

std::string s_Text(const CSerialObject& obj)
{
    // The text is complete only after the object stream is destroyed, hence the inner scope.
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// Both flushes are needed: the first moves the encoded bytes from the object stream to the
// connection stream, the second pushes them on. Otherwise the server could wait for a request
// while the reader waits for its reply.
void s_Write(CConn_IOStream& stream, const CID2_Request_Packet& packet)
{
    std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, stream));
    out->Write(&packet, packet.GetThisTypeInfo());
    out->FlushBuffer();
    stream.flush();
}

// Throws with the given code and keeps the earlier exception, if any, as the cause.
[[noreturn]] void s_Fail(CLoaderException::EErrCode code, const std::string& message,
                         const CException* prev = nullptr)
{
    throw CLoaderException(DIAG_COMPILE_INFO, prev, code, message, eDiag_Error);
}

} // namespace


CId2Reader::CId2Reader(int max_connections)
    : m_Connector("ID2")
{
    SetMaximumConnections(max_connections, kDefaultConnections);
}

// Takes the service name from the first source that is not empty: the driver's own "service"
// entry, then ID2_CGI_NAME, then ID2_SERVICE_NAME, then SERVICE_NAME_ID2. The name is set on the
// connector before any connection is made.
CId2Reader::CId2Reader(const TPluginManagerParamTree* params, const std::string& driver_name)
{
    CConfig conf(params);
    std::string service =
        conf.GetString(driver_name, "service", CConfig::eErrAction_NoThrow, "");
    if (service.empty()) {
        service = VORN_PARAM_TYPE(VELBRIN, ID2_CGI_NAME)::GetDefault();
    }
    if (service.empty()) {
        service = VORN_PARAM_TYPE(VELBRIN, ID2_SERVICE_NAME)::GetDefault();
    }
    if (service.empty()) {
        service = VORN_PARAM_TYPE(VORN, SERVICE_NAME_ID2)::GetDefault();
    }
    m_Connector.SetServiceName(service);
    m_Connector.InitTimeouts(conf, driver_name);
    InitParams(conf, driver_name, kDefaultConnections);
}

CId2Reader::~CId2Reader(void)
{
    m_Connections.Clear();
}

int CId2Reader::GetMaximumConnectionsLimit(void) const
{
    return 256;
}

void CId2Reader::x_AddConnectionSlot(TConn conn)
{
    m_Connections.Add(conn);
}

void CId2Reader::x_RemoveConnectionSlot(TConn conn)
{
    m_Connections.Remove(conn, m_Connector);
}

CConn_IOStream* CId2Reader::x_GetCurrentConnection(TConn conn) const
{
    return m_Connections.GetStream(conn);
}

CConn_IOStream* CId2Reader::x_GetConnection(TConn conn)
{
    return m_Connections.GetOrOpenStream(conn, *this, m_Connector);
}

std::string CId2Reader::x_ConnDescription(CConn_IOStream& stream) const
{
    return m_Connector.GetConnDescription(stream);
}

// Used in error messages, so it looks only at the stream already in the slot and gives "NULL" when
// there is none.
std::string CId2Reader::x_ConnDescription(TConn conn) const
{
    CConn_IOStream* stream = x_GetCurrentConnection(conn);
    return stream ? x_ConnDescription(*stream) : std::string("NULL");
}

// Takes the stream out of its slot first, so the slot no longer refers to it while it closes. An
// empty slot returns without a message, which makes a repeated call harmless.
void CId2Reader::x_DisconnectAtSlot(TConn conn, bool failed)
{
    std::unique_ptr<CConn_IOStream> stream = m_Connections.TakeStream(conn, m_Connector);
    if (!stream) {
        return;
    }
    ERR_POST_XX(1416, 1, Warning << "CId2Reader(" << conn << "): ID2 Velbrin connection "
                                 << (failed ? "failed" : "too old") << ": reconnecting...");
    if (GetDebugLevel() >= 2) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Closing ID2 connection";
    }
    // Closes the stream here rather than at the end of the method, so that the "Closed" line below
    // is printed after the fact.
    stream.reset();
    if (GetDebugLevel() >= 2) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Closed ID2 connection";
    }
}

// Opens and initializes a connection for the slot. Each failure leaves by exception before
// SetOpened, so a stream that did not pass the init exchange is never stored.
void CId2Reader::x_ConnectAtSlot(TConn conn)
{
    if (GetDebugLevel() >= 2) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "New connection to " << m_Connector.GetServiceName() << "...";
    }
    CReaderServiceConnector::SConnInfo info = m_Connector.Connect(0);
    // The connector may give back no stream at all; the message then names the service, as there
    // is no stream to describe.
    if (!info.m_Stream || info.m_Stream->bad()) {
        s_Fail(CLoaderException::eConnectionFailed,
               "cannot open connection: " +
                   (info.m_Stream ? x_ConnDescription(*info.m_Stream)
                                  : m_Connector.GetServiceName()));
    }
    CConn_IOStream& stream = *info.m_Stream;
    if (GetDebugLevel() >= 2) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "New connection: " << x_ConnDescription(stream);
    }
    std::unique_ptr<CObjectIStream> in;
    try {
        x_InitConnection(stream, conn);
    } catch (const CException& e) {
        // The connector is told about the failed connection before the exception leaves, while the
        // details are still at hand.
        m_Connector.RememberIfBad(info);
        s_Fail(CLoaderException::eConnectionFailed,
               "connection initialization failed: " + x_ConnDescription(stream), &e);
    }
    // A stream can also fail by setting its state bits without an exception, so the state is
    // tested separately.
    if (stream.bad()) {
        s_Fail(CLoaderException::eConnectionFailed,
               "connection initialization failed: " + x_ConnDescription(stream));
    }
    info.m_ServerInfo = nullptr;
    m_Connections.SetOpened(conn, std::move(info), m_Connector);
}

// Sends an init request and checks the answer. It works on the stream directly instead of through
// x_SendPacket and x_ReceiveReply, because those look the stream up in the slot, and the slot is
// not filled until this has succeeded.
void CId2Reader::x_InitConnection(CConn_IOStream& stream, TConn conn)
{
    CID2_Request_Packet packet;
    CRef<CID2_Request> request(new CID2_Request);
    request->SetRequest().SetInit();
    x_SetContextData(*request);
    packet.Set().push_back(request);
    // Read once, so the messages of one exchange agree on the amount of detail: notices from level
    // 4, full text from level 5.
    int level = GetDebugLevel();
    if (level >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Sending";
        if (level < 5) {
            s << " ID2-Request-Packet";
        } else {
            s << ": " << s_Text(packet);
        }
        s << "...";
    }
    try {
        s_Write(stream, packet);
    } catch (const CException& e) {
        s_Fail(CLoaderException::eConnectionFailed,
               "failed to send init request: " + x_ConnDescription(stream), &e);
    }
    if (level >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Sent ID2-Request-Packet.";
    }
    if (!stream) {
        s_Fail(CLoaderException::eConnectionFailed,
               "failed to send init request: " + x_ConnDescription(stream));
    }
    if (level >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Receiving ID2-Reply...";
    }
    CID2_Reply reply;
    {
        // The server answers init alone, so nothing read ahead is lost.
        std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(eSerial_AsnBinary, stream));
        in->Read(&reply, reply.GetThisTypeInfo());
    }
    if (level >= 4) {
        CDebugPrinter s(conn, "CId2Reader");
        s << "Received";
        if (level < 5) {
            s << " ID2-Reply.";
        } else {
            s << ": " << s_Text(reply);
        }
    }
    // The first test that fails names the reason. The stream comes first, because after a failed
    // read the fields of the reply mean nothing. A reply passes only without discard and error,
    // with end-of-reply, and with init as its content.
    const char* bad = nullptr;
    if (!stream) {
        bad = "failed to receive init reply: ";
    } else if (reply.IsSetDiscard()) {
        bad = "bad init reply: 'discard' is set: ";
    } else if (reply.IsSetError()) {
        bad = "bad init reply: 'error' is set: ";
    } else if (!reply.IsSetEnd_of_reply()) {
        bad = "bad init reply: 'end-of-reply' is not set: ";
    } else if (!reply.IsSetReply() || !reply.GetReply().IsInit()) {
        bad = "bad init reply: 'reply' is not 'init': ";
    }
    if (bad) {
        s_Fail(CLoaderException::eLoaderFailed, bad + x_ConnDescription(stream));
    }
}

void CId2Reader::x_SendPacket(TConn conn, const CID2_Request_Packet& packet)
{
    s_Write(*x_GetConnection(conn), packet);
}

// Reads the next reply with the decoder kept in the slot. An object stream reads ahead, so a new
// one for each reply could lose bytes already buffered from the following reply.
void CId2Reader::x_ReceiveReply(TConn conn, CID2_Reply& reply)
{
    CConn_IOStream& stream = *x_GetConnection(conn);
    // Only the creation and lookup of the decoder run inside the slot callback; the read, which
    // may block on the network, comes after it.
    CObjectIStream* in = m_Connections.WithSlot(conn, [&stream](SSlot& slot) {
        if (!slot.in) {
            slot.in.reset(CObjectIStream::Open(eSerial_AsnBinary, stream));
        }
        return slot.in.get();
    });
    CId2ReaderBase::x_ReceiveReply(*in, conn, reply);
    if (!stream) {
        s_Fail(CLoaderException::eConnectionFailed,
               "failed to receive reply: " + x_ConnDescription(stream));
    }
    // Reached only after a complete read on a working stream, so a failed reply does not mark the
    // connection as good.
    m_Connections.MarkGood(conn);
}

// Gives the decoder's position, or 0 while the slot has no decoder yet. The base subtracts two
// such values to limit the bytes of one exchange.
size_t CId2Reader::x_ReceivedBytes(TConn conn) const
{
    return m_Connections.WithSlotIfAny(conn, [](const SSlot* slot) {
        return slot && slot->in ? size_t(slot->in->GetStreamPos()) : size_t(0);
    });
}

namespace {

const char* const kId2DriverName = "id2";

} // namespace

CId2ReaderCF::CId2ReaderCF(void)
    : CSimpleClassFactoryImpl<CReader, CId2Reader>(kId2DriverName)
{
}

// The base's instance would ignore the parameter tree.
CReader* CId2ReaderCF::CreateInstance(const std::string& driver, CVersionInfo version,
                                      const TPluginManagerParamTree* params) const
{
    // A driver name or version that is not accepted gives null rather than an exception.
    if (!x_Accepts(driver, version)) {
        return nullptr;
    }
    return new CId2Reader(params, driver);
}

} // namespace objects

void VelbrinReaders_Register_Id2(void)
{
    GetStoredPluginManager<objects::CReader>().RegisterWithEntryPoint(VORN_EntryPoint_Id2Reader);
}

} // namespace vorn

void VORN_EntryPoint_Id2Reader(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method)
{
    vorn::PluginEntryPoint<vorn::objects::CId2ReaderCF>(info_list, method);
}

// A second exported name for the same registration; it passes its arguments on unchanged.
void VORN_EntryPoint_xreader_id2(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method)
{
    VORN_EntryPoint_Id2Reader(info_list, method);
}
