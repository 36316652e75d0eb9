// An ID1 reply as the ID1 reader reads it itself: the first byte picks the
// load whose request it answers, the rest is the reply on the connection.
// Refusals are exceptions of the toolkit; anything else is a fault.
#include <objtools/data_loaders/velbrin/id1/reader_id1.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <connect/vorn_buffer.hpp>
#include <connect/vorn_socket_connector.hpp>
#include <corelib/vorndiag.hpp>

#include "../../src/objtools/data_loaders/velbrin/test/request_fixture.hpp"

#include <cstdint>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Its one connection holds the reply, and takes the request after it.
class CMemoryId1Reader : public CId1Reader
{
public:
    explicit CMemoryId1Reader(const std::string& reply) : CId1Reader(1), m_Reply(reply) {}

protected:
    void x_ConnectAtSlot(TConn conn) override
    {
        BUF buf = nullptr;
        BUF_Write(&buf, m_Reply.data(), m_Reply.size());
        CReaderServiceConnector::SConnInfo info;
        info.m_Stream.reset(new CConn_IOStream(
            CConn_IOStream::TConn_Pair(MEMORY_CreateConnectorEx(buf, 1), eIO_Ok)));
        x_SetConnection(conn, std::move(info));
    }

private:
    std::string m_Reply;
};

void s_Load(CId1Reader& reader, CReaderRequestResult& result, int which)
{
    switch (which) {
    case 0:
        reader.LoadSeq_idGi(result, CSeq_id_Handle::GetHandle("NM_000001.1"));
        break;
    case 1:
        reader.LoadGiSeq_ids(result, CSeq_id_Handle::GetHandle(TGi(5)));
        break;
    case 2:
        reader.LoadGiBlob_ids(result, CSeq_id_Handle::GetHandle(TGi(5)));
        break;
    case 3:
        reader.GetBlobVersion(result, CBlob_id(4, 1234));
        break;
    case 4:
        reader.GetBlob(result, CBlob_id(4, 1234), -1);
        break;
    default:
        reader.GetBlob(result, CBlob_id(26, 5, 1), -1);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size < 1) {
        return 0;
    }
    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<CMemoryId1Reader> reader(
        new CMemoryId1Reader(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
    dispatcher->InsertReader(0, CRef<CReader>(reader.GetPointer()));
    {
        CRef<CVBInfoManager> manager(new CVBInfoManager(10));
        CRef<CDataSource> ds(new CDataSource);
        testing::CTestRequestResult result(*dispatcher, *manager, *ds);
        try {
            s_Load(*reader, result, data[0] % 6);
        } catch (const CException&) {
        }
    }
    return 0;
}
