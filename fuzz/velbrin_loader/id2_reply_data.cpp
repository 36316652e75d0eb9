// ID2 reply data as a server sends them: a header byte each for the data
// type, format and compression and one for the chunk asked for, then the
// data, cut where the input says.  Read alone, then installed through the
// processor into a request of its own.  Refusals are exceptions of the
// toolkit; anything else is a fault.
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <corelib/vorndiag.hpp>

#include "../../src/objtools/data_loaders/velbrin/test/request_fixture.hpp"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// A split entry with chunks 0 to 7 on gi 5, in ASN.1 binary.
std::string s_SplitInfo(void)
{
    std::string text = "ID2S-Split-Info ::= { chunks { ";
    for (int i = 0; i < 8; ++i) {
        text += std::string(i ? ", " : "") + "{ id " + std::to_string(i) +
            ", content { seq-annot-place { bioseqs { gi 5 } } } }";
    }
    text += " }, skeleton seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
            " seq-data iupacaa \"MKV\" } } }";
    CID2S_Split_Info split;
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(&split, split.GetThisTypeInfo());
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
        os->Write(&split, split.GetThisTypeInfo());
    }
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size < 5) {
        return 0;
    }
    CID2_Reply_Data reply;
    reply.SetData_type(CID2_Reply_Data::TData_type(data[0] & 3));
    reply.SetData_format(CID2_Reply_Data::TData_format(data[1] % 4));
    reply.SetData_compression(CID2_Reply_Data::TData_compression(data[2] % 4));
    int chunk_id = data[3] & 0x80 ? -1 : data[3] & 7;
    size_t piece = data[4] ? data[4] : 256;
    const char* bytes = reinterpret_cast<const char*>(data + 5);
    size_t left = size - 5;
    while (left > 0) {
        size_t n = std::min(piece, left);
        reply.SetData().push_back(new std::vector<char>(bytes, bytes + n));
        bytes += n;
        left -= n;
    }

    size_t read_size = 0;
    try {
        CSeq_entry entry;
        CProcessor_ID2::x_ReadData(reply, CObjectInfo(&entry, entry.GetThisTypeInfo()),
                                   read_size);
    } catch (const CException&) {
    }
    try {
        CID2S_Chunk chunk;
        CProcessor_ID2::x_ReadData(reply, CObjectInfo(&chunk, chunk.GetThisTypeInfo()),
                                   read_size);
    } catch (const CException&) {
    }

    CRef<CReadDispatcher> dispatcher(new CReadDispatcher);
    CRef<CVBInfoManager> manager(new CVBInfoManager(10));
    CRef<CDataSource> ds(new CDataSource);
    try {
        testing::CTestRequestResult result(*dispatcher, *manager, *ds);
        const CProcessor_ID2& id2 =
            static_cast<const CProcessor_ID2&>(dispatcher->GetProcessor(CProcessor::eType_ID2));
        CBlob_id blob(4, 1);
        if (chunk_id != -1) {
            // a chunk needs its blob's split information first
            CID2_Reply_Data split;
            split.SetData_type(CID2_Reply_Data::eData_type_id2s_split_info);
            static const std::string kSplit = s_SplitInfo();
            split.SetData().push_back(new std::vector<char>(kSplit.begin(), kSplit.end()));
            try {
                id2.ProcessData(result, blob, 0, -1, split);
            } catch (const CException&) {
                return 0;
            }
        }
        id2.ProcessData(result, blob, 0, chunk_id, reply);
        std::ostringstream text;
        CProcessor_ID2::DumpDataAsText(reply, text);
    } catch (const CException&) {
    }
    return 0;
}
