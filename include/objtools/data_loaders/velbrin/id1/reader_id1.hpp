#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN_ID1___READER_ID1__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN_ID1___READER_ID1__HPP

/// @file reader_id1.hpp
/// The ID1 reader: one binary ASN.1 request and one reply per exchange,
/// over a named service or a URL.

#include <objtools/data_loaders/velbrin/id1reader_base.hpp>
#include <objtools/data_loaders/velbrin/impl/conn_slots.hpp>
#include <objtools/data_loaders/velbrin/reader_service.hpp>

#include <string>

namespace vorn {
namespace objects {

class CID1server_back;
class CID1server_maxcomplex;
class CID1server_request;

class CId1Reader : public CId1ReaderBase
{
public:
    explicit CId1Reader(int max_connections = 0);
    CId1Reader(const TPluginManagerParamTree* params, const std::string& driver_name);
    ~CId1Reader(void) override;

    bool LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                            const SAnnotSelector* sel) override;
    bool LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) override;
    bool LoadGiSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    bool LoadGiBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);

    int GetMaximumConnectionsLimit(void) const override;

    void GetBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    void GetBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) override;
    void GetBlob(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id) override;

    /// Bytes one reply may take before the connection counts as failed.
    static const size_t kMaxReplyBytes = size_t(1) << 30;

protected:
    void x_AddConnectionSlot(TConn conn) override;
    void x_RemoveConnectionSlot(TConn conn) override;
    void x_DisconnectAtSlot(TConn conn, bool failed) override;
    void x_ConnectAtSlot(TConn conn) override;

    CConn_IOStream* x_GetConnection(TConn conn);
    std::string x_ConnDescription(CConn_IOStream& stream) const;

    void x_SendRequest(TConn conn, CID1server_request& request);
    void x_ReceiveReply(TConn conn, CID1server_back& reply);
    /// Sends a whole-entry request; the reply is left on the connection.
    void x_SendRequest(const CBlob_id& blob_id, TConn conn);

    int x_ResolveId(CReaderRequestResult& result, CID1server_back& reply,
                    CID1server_request& request);
    void x_SetParams(CID1server_maxcomplex& params, const CBlob_id& blob_id);
    void x_SetBlobRequest(CID1server_request& request, const CBlob_id& blob_id);

    /// Stores a connection just opened at the slot (also used by readers
    /// over another transport, such as the fuzz target's memory one).
    void x_SetConnection(TConn conn, CReaderServiceConnector::SConnInfo info);

    CReaderServiceConnector m_Connector;
    /// The bound of one reply; lowered by tests.
    size_t m_MaxReplyBytes = kMaxReplyBytes;

private:
    CConn_IOStream* x_GetCurrentConnection(TConn conn) const;
    /// The server answered: it is not to be skipped when the slot drops.
    void x_MarkGood(TConn conn);

    CConnSlotTable<> m_Connections;
};


class CId1ReaderCF : public CSimpleClassFactoryImpl<CReader, CId1Reader>
{
public:
    CId1ReaderCF(void) : CSimpleClassFactoryImpl<CReader, CId1Reader>("id1") {}
    ~CId1ReaderCF(void) override {}

    CReader* CreateInstance(const std::string& driver, CVersionInfo version,
                            const TPluginManagerParamTree* params) const override;
};

} // namespace objects
} // namespace vorn

extern "C" {
void VORN_EntryPoint_Id1Reader(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method);
void VORN_EntryPoint_xreader_id1(
    vorn::CPluginManager<vorn::objects::CReader>::TEntryPointDrivers& info_list,
    vorn::CPluginManager<vorn::objects::CReader>::EEntryPointRequest method);
}

#endif
