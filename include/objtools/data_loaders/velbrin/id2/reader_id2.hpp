#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN_ID2___READER_ID2__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN_ID2___READER_ID2__HPP

/// @file reader_id2.hpp
/// The ID2 reader: binary ASN.1 packets over a named service or a URL.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>
#include <objtools/data_loaders/velbrin/impl/conn_slots.hpp>
#include <objtools/data_loaders/velbrin/reader_service.hpp>
#include <serial/objistr.hpp>

#include <memory>

namespace vorn {
namespace objects {

/// The transport of the ID2 protocol; what it asks for and how the replies
/// load comes from the base.
class CId2Reader : public CId2ReaderBase
{
public:
    explicit CId2Reader(int max_connections = 0);
    CId2Reader(const TPluginManagerParamTree* params, const std::string& driver_name);
    ~CId2Reader(void) override;

    int GetMaximumConnectionsLimit(void) const override;

protected:
    void x_AddConnectionSlot(TConn conn) override;
    void x_RemoveConnectionSlot(TConn conn) override;
    void x_DisconnectAtSlot(TConn conn, bool failed) override;
    void x_ConnectAtSlot(TConn conn) override;
    std::string x_ConnDescription(TConn conn) const override;
    void x_SendPacket(TConn conn, const CID2_Request_Packet& packet) override;
    void x_ReceiveReply(TConn conn, CID2_Reply& reply) override;
    size_t x_ReceivedBytes(TConn conn) const override;

    CConn_IOStream* x_GetCurrentConnection(TConn conn) const;
    CConn_IOStream* x_GetConnection(TConn conn);
    std::string x_ConnDescription(CConn_IOStream& stream) const;
    void x_InitConnection(CConn_IOStream& stream, TConn conn);

private:
    struct SSlot : SServiceConnSlot {
        // One reader per connection: it may hold bytes of the next reply.
        std::unique_ptr<CObjectIStream> in;
        void DropReaders(void) { in.reset(); }
    };

    CReaderServiceConnector m_Connector;
    CConnSlotTable<SSlot> m_Connections;
};

/// Makes ID2 readers for the reader plug-in manager, driver "id2".
class CId2ReaderCF : public CSimpleClassFactoryImpl<CReader, CId2Reader>
{
public:
    CId2ReaderCF(void);
    ~CId2ReaderCF(void) override {}

    CReader* CreateInstance(const std::string& driver, CVersionInfo version,
                            const TPluginManagerParamTree* params) const override;
};

} // namespace objects
} // namespace vorn

extern "C" {
void VORN_EntryPoint_Id2Reader(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method);
void VORN_EntryPoint_xreader_id2(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method);
}

#endif

